// DosSetFilePtr, DosResetBuffer, DosMove, DosDelete and DosQueryFileGone over lseek(2), fsync(2),
// rename(2), unlink(2) and fstat(2).
#include "platform/dos/dosfile.h"

#include "platform/dos/doserror.h"
#include "platform/dos/internal/devices/doshandle.h"
#include "platform/internal/dossys.h"

#include <cerrno>
#include <unistd.h>

namespace {

// Turns the errno of a failed rename or unlink into an error number; a code without a case, such
// as EIO, becomes ERROR_WRITE_FAULT.
APIRET PathError(int err)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    default:
        return ERROR_WRITE_FAULT;
    }
}

} // namespace

APIRET DosSetFilePtr(HFILE hFile, LONG lOffset, ULONG ulMethod, PULONG pulNew)
{
    // The reference keeps the descriptor open until this call returns, even if another thread
    // removes the handle meanwhile.
    const doshandle::Ref h = doshandle::Find(hFile);
    if (!h)
        return ERROR_INVALID_HANDLE;
    // Must come before the mapping below, which would take any other value, such as 3, for
    // FILE_END.
    if (ulMethod > FILE_END)
        return ERROR_INVALID_FUNCTION;
    const int whence = ulMethod == FILE_BEGIN ? SEEK_SET
        : ulMethod == FILE_CURRENT            ? SEEK_CUR
                                              : SEEK_END;
    long long llNew = 0;
    const APIRET rc = h->Seek(lOffset, whence, llNew);
    if (rc == NO_ERROR && pulNew)
        *pulNew = ULONG(llNew);
    return rc;
}

APIRET DosResetBuffer(HFILE hFile)
{
    const doshandle::Ref h = doshandle::Find(hFile);
    return h ? h->Sync() : ERROR_INVALID_HANDLE;
}

APIRET DosMove(PCSZ pszOld, PCSZ pszNew)
{
    if (!pszOld || !pszNew)
        return ERROR_INVALID_PARAMETER;
    // errno is read only after a failure, directly after the call, before anything else can
    // overwrite it.
    return dossys::Rename(pszOld, pszNew) == 0 ? NO_ERROR : PathError(errno);
}

APIRET DosDelete(PCSZ pszFile)
{
    if (!pszFile)
        return ERROR_INVALID_PARAMETER;
    return dossys::Unlink(pszFile) == 0 ? NO_ERROR : PathError(errno);
}

APIRET DosQueryFileGone(HFILE hFile, BOOL* pfGone)
{
    const doshandle::Ref h = doshandle::Find(hFile);
    bool fGone = false;
    // The order matters: h is tested before it is used. Any failure, a null pfGone included, gives
    // ERROR_INVALID_HANDLE, and the local fGone keeps a failed query from touching the caller's
    // variable.
    if (!h || !pfGone || h->QueryGone(fGone) != NO_ERROR)
        return ERROR_INVALID_HANDLE;
    *pfGone = fGone ? TRUE : FALSE;
    return NO_ERROR;
}
