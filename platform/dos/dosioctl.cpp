// DosDevIOCtl: the serial driver's requests (category 0x01) and the general device requests
// (category 0x0B), taken apart into the handle's device requests and put together again.
#include "platform/dos/dosdevice.h"

#include "platform/dos/internal/devices/doshandle.h"
#include "platform/dos/internal/dosextend.h"

#include <cstring>

namespace {

// ---- Packets --------------------------------------------------------------------------------

ULONG GetULong(const BYTE* pb)
{
    // Least significant byte first: 80 25 00 00 (hex) reads as 0x2580, 9600. Each byte is widened
    // before its shift, so the top one is not shifted into the sign bit of an int.
    return ULONG(pb[0]) | ULONG(pb[1]) << 8 | ULONG(pb[2]) << 16 | ULONG(pb[3]) << 24;
}

void PutULong(BYTE* pb, ULONG ul)
{
    for (int i = 0; i < 4; ++i)
        pb[i] = BYTE(ul >> (8 * i));
}

// ---- Requests -------------------------------------------------------------------------------

APIRET GetDcbInfo(dosdev::Device& device, BYTE* pData, ULONG cbData, PULONG pcbData)
{
    // The buffer must hold the whole structure. A longer one is accepted, its tail zeroed, and the
    // reported length stays that of the structure.
    if (!pData || cbData < sizeof(DCBINFO))
        return ERROR_INVALID_PARAMETER;
    DCBINFO dcb {};
    if (APIRET rc = device.GetDcb(dcb); rc != NO_ERROR)
        return rc;
    // Copied bytewise because the caller's buffer need not be aligned for a DCBINFO.
    std::memcpy(pData, &dcb, sizeof dcb);
    if (cbData > sizeof dcb)
        std::memset(pData + sizeof dcb, 0, cbData - sizeof dcb);
    if (pcbData)
        *pcbData = sizeof dcb;
    return NO_ERROR;
}

APIRET SetDcbInfo(dosdev::Device& device, const BYTE* pParams, ULONG cbParams)
{
    if (!pParams || cbParams < sizeof(DCBINFO))
        return ERROR_INVALID_PARAMETER;
    DCBINFO dcb;
    std::memcpy(&dcb, pParams, sizeof dcb);
    return device.SetDcb(dcb);
}

APIRET SetLineCtrl(dosdev::Device& device, const BYTE* pParams, ULONG cbParams)
{
    // Three bytes are required. The fourth is optional and counts as 0 when the packet stops short
    // of it.
    if (!pParams || cbParams < 3)
        return ERROR_INVALID_PARAMETER;
    const dosdev::LineControl line { pParams[0], pParams[1], pParams[2],
        BYTE(cbParams >= 4 ? pParams[3] : 0) };
    return device.SetLineControl(line);
}

APIRET SetBitRate(dosdev::Device& device, const BYTE* pParams, ULONG cbParams)
{
    // Four bytes of rate, then an optional fraction byte: a packet of 4 sets the whole rate with
    // fraction 0, one of 5 or more takes the fraction from byte 4.
    if (!pParams || cbParams < 4)
        return ERROR_INVALID_PARAMETER;
    return device.SetBitRate(GetULong(pParams), cbParams >= 5 ? pParams[4] : 0);
}

APIRET GetBitRate(dosdev::Device& device, BYTE* pData, ULONG cbData, PULONG pcbData)
{
    // Three groups of a 4-byte rate and a fraction byte, 3 * 5 = 15: the current rate at 0, the
    // lowest at 5, the highest at 10. Only the current rate's fraction is filled in; bytes 9 and
    // 14 stay 0 from the memset. The offsets are written out because a C++ struct of these fields
    // would normally be padded.
    constexpr ULONG CB_BLOCK = 15;
    if (!pData || cbData < CB_BLOCK)
        return ERROR_INVALID_PARAMETER;
    dosdev::BitRates rates {};
    if (APIRET rc = device.GetBitRates(rates); rc != NO_ERROR)
        return rc;
    std::memset(pData, 0, CB_BLOCK);
    PutULong(pData, rates.ulCurrent);
    pData[4] = rates.bFraction;
    PutULong(pData + 5, rates.ulLowest);
    PutULong(pData + 10, rates.ulHighest);
    if (pcbData)
        *pcbData = CB_BLOCK;
    return NO_ERROR;
}

APIRET SetBreak(dosdev::Device& device, bool fOn, BYTE* pData, ULONG cbData, PULONG pcbData)
{
    // The line is switched before the buffer is looked at, so a missing or too small buffer does
    // not fail the request; it only goes without the error word and its length.
    if (APIRET rc = device.SetBreak(fOn); rc != NO_ERROR)
        return rc;
    // The COM error word: no line errors are tracked.
    if (pData && cbData >= 2) {
        pData[0] = pData[1] = 0;
        if (pcbData)
            *pcbData = 2;
    }
    return NO_ERROR;
}

APIRET GetModemInput(dosdev::Device& device, BYTE* pData, ULONG cbData, PULONG pcbData)
{
    if (!pData || cbData < 1)
        return ERROR_INVALID_PARAMETER;
    BYTE bStatus = 0;
    // An installed hook answers first. A value of 0 or more is the status, cut to a byte; a
    // negative one, or no hook at all, leaves the question to the device.
    const auto reported = dos::Extensions().reportedModemInput;
    if (const int bits = reported ? reported() : -1; bits >= 0)
        bStatus = BYTE(bits);
    else if (APIRET rc = device.GetModemInput(bStatus); rc != NO_ERROR)
        return rc;
    pData[0] = bStatus;
    if (pcbData)
        *pcbData = 1;
    return NO_ERROR;
}

APIRET GetOutputQueue(dosdev::Device& device, BYTE* pData, ULONG cbData, PULONG pcbData)
{
    if (!pData || cbData < 4)
        return ERROR_INVALID_PARAMETER;
    ULONG cbQueued = 0;
    if (APIRET rc = device.GetOutputQueue(cbQueued); rc != NO_ERROR)
        return rc;
    // Two 16-bit words in the machine's byte order, the count first and a fixed 0xFFFF after it,
    // which together fill the 4 bytes checked for above.
    const USHORT aus[2] = { USHORT(cbQueued), 0xFFFF };
    std::memcpy(pData, aus, sizeof aus);
    if (pcbData)
        *pcbData = sizeof aus;
    return NO_ERROR;
}

APIRET Dispatch(HFILE hDevice, ULONG category, ULONG function, BYTE* pParams, ULONG cbParams,
    BYTE* pData, ULONG cbData, PULONG pcbData)
{
    doshandle::Ref h = doshandle::Find(hDevice);
    if (!h)
        return ERROR_INVALID_HANDLE;
    if (const auto standIn = dos::Extensions().ioctlStandIn) {
        if (APIRET rc = NO_ERROR; standIn(category, function, &rc))
            return rc;
    }
    if (category != IOCTL_ASYNC && category != IOCTL_GENERAL)
        return ERROR_BAD_COMMAND;
    if (category == IOCTL_GENERAL) {
        switch (function) {
        case DEV_FLUSHINPUT:
            return h->Flush(true);
        case DEV_FLUSHOUTPUT:
            return h->Flush(false);
        default:
            return ERROR_BAD_COMMAND;
        }
    }
    switch (function) {
    case ASYNC_GETDCBINFO:
        return GetDcbInfo(*h, pData, cbData, pcbData);
    case ASYNC_SETDCBINFO:
        return SetDcbInfo(*h, pParams, cbParams);
    case ASYNC_SETLINECTRL:
        return SetLineCtrl(*h, pParams, cbParams);
    case ASYNC_EXTSETBAUDRATE:
        return SetBitRate(*h, pParams, cbParams);
    case ASYNC_EXTGETBAUDRATE:
        return GetBitRate(*h, pData, cbData, pcbData);
    case ASYNC_SETBREAKON:
        return SetBreak(*h, true, pData, cbData, pcbData);
    case ASYNC_SETBREAKOFF:
        return SetBreak(*h, false, pData, cbData, pcbData);
    case ASYNC_GETMODEMINPUT:
        return GetModemInput(*h, pData, cbData, pcbData);
    case ASYNC_GETOUTQUECOUNT:
        return GetOutputQueue(*h, pData, cbData, pcbData);
    default:
        return ERROR_BAD_COMMAND;
    }
}

} // namespace

APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams, ULONG cbParmLenMax,
    PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen)
{
    BYTE* pbParams = static_cast<BYTE*>(pParams);
    BYTE* pbData = static_cast<BYTE*>(pData);
    // A null packet gets length 0 whatever the caller passed, which also makes the lengths handed
    // to the hook and reported back agree with it.
    if (!pbParams)
        cbParmLenMax = 0;
    if (!pbData)
        cbDataLenMax = 0;
    // Cleared first because the request functions set it only on success, so a failed request
    // reports no data.
    if (pcbDataLen)
        *pcbDataLen = 0;
    APIRET rc = Dispatch(
        hDevice, category, function, pbParams, cbParmLenMax, pbData, cbDataLenMax, pcbDataLen);
    if (pcbParmLen)
        *pcbParmLen = cbParmLenMax;

    // Runs after failed requests too, an unknown handle included, and gets the final rc, which it
    // cannot change because rc is passed by value here.
    if (const auto done = dos::Extensions().ioctlDone)
        done(hDevice, category, function, pbParams, cbParmLenMax, pbData, cbDataLenMax, rc);
    return rc;
}
