// DosRead and DosWrite: the handle's device reads and writes by its own rules.
#include "platform/dos/dosdevice.h"

#include "platform/dos/internal/devices/doshandle.h"
#include "platform/dos/internal/dosextend.h"

namespace {

APIRET Read(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    *pcbActual = 0;
    doshandle::Ref h = doshandle::Find(hFile);
    if (!h)
        return ERROR_INVALID_HANDLE;
    // A read of nothing succeeds without reaching the device, though the handle has been checked
    // by then.
    if (cbRead == 0)
        return NO_ERROR;
    return h->Read(static_cast<BYTE*>(pBuffer), cbRead, pcbActual);
}

} // namespace

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    if (!pcbActual || (!pBuffer && cbRead))
        return ERROR_INVALID_PARAMETER;
    const APIRET rc = Read(hFile, pBuffer, cbRead, pcbActual);
    // The hook also sees failed reads, a bad handle included; only the argument check above
    // returns without it. *pcbActual can be read here because Read zeroes it first.
    if (const auto done = dos::Extensions().readDone)
        done(hFile, rc, *pcbActual);
    return rc;
}

APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual)
{
    if (!pcbActual || (!pBuffer && cbWrite))
        return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    doshandle::Ref h = doshandle::Find(hFile);
    if (!h)
        return ERROR_INVALID_HANDLE;
    // Unlike a read, a write of zero bytes is passed on to the device.
    return h->Write(static_cast<const BYTE*>(pBuffer), cbWrite, pcbActual);
}
