// The serial port: opening it, the device control block and line control, the bit rate, the
// break and the driver's highest rate.
#include "serial/port.h"

#include "base/report.h"
#include "platform/dos/dosdevice.h"
#include "platform/dos/dosmodem.h"
#include "platform/dos/dosthread.h"
#include "platform/pm/pmwin.h"
#include "serial/linkfacts.h"
#include "view/logbuffer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr USHORT WRITE_TIMEOUT = 300; // hundredths of a second: about 3 s

constexpr BYTE BUFFERING_MASK = 0x18; // bits 3-4 of fbTimeout
constexpr BYTE BUFFERING_OFF = 0x08;
constexpr BYTE BUFFERING_ON = 0x10;
constexpr BYTE TX_LOAD_16 = 0x80;
constexpr ULONG CCHGROUP = 64;

// Bits 5-6 of fbTimeout: the receive trigger level; anything but 1, 4 or 8 is fourteen.
BYTE RxTriggerBits(ULONG ulRxTrigger)
{
    switch (ulRxTrigger) {
    case 1:
        return 0x00;
    case 4:
        return 0x20;
    case 8:
        return 0x40;
    default:
        return 0x60;
    }
}

PCSZ DeviceName(PAPPDATA pAppData)
{
    return pAppData->pszDevice ? pAppData->pszDevice : "";
}

// The failures of an open that the user can act on: the status line's short word and the
// message box's second line, one row each.
struct OpenFailureText {
    APIRET rc;
    PCSZ pszWord;
    PCSZ pszReason;
};

constexpr OpenFailureText OPEN_FAILURES[] = {
    { ERROR_SHARING_VIOLATION, "in use by another program",
        "The device is in use by another program" },
    { ERROR_DIRECTORY, "a directory",
        "It is a directory, not a serial device: choose a device under Settings" },
    { ERROR_FILE_NOT_FOUND, "no such device", "No such device: is the adapter plugged in?" },
    { ERROR_PATH_NOT_FOUND, "no such device", "No such device: is the adapter plugged in?" },
    { ERROR_OPEN_FAILED, "no such device", "No such device: is the adapter plugged in?" },
    { ERROR_NOT_READY, "no such device", "No such device: is the adapter plugged in?" },
    { ERROR_INVALID_NAME, "not a network name",
        "A network port is named rfc2217://HOST:PORT or tcp://HOST:PORT" },
    { ERROR_BAD_NETPATH, "unknown host", "Unknown host: the name cannot be resolved" },
    { ERROR_CONNECTION_REFUSED, "refused", "Connection refused: nothing listens on that port" },
    { ERROR_HOST_UNREACHABLE, "host unreachable",
        "Host unreachable: check the address and the network" },
    { ERROR_NETWORK_UNREACHABLE, "host unreachable",
        "Host unreachable: check the address and the network" },
    { ERROR_TIMEOUT, "no answer", "No answer within 3 seconds: is the server running?" },
    { ERROR_BAD_NET_RESP, "not RFC 2217",
        "The server does not speak RFC 2217 (for raw bytes use tcp://)" },
    { ERROR_NOT_TELNET, "not Telnet",
        "The server does not answer Telnet: is it a raw TCP port? try tcp://" },
    { ERROR_CONNECTION_CLOSED, "closed by the server", "The server closed the connection" },
    { ERROR_CONNECTION_RESET, "reset by the server", "The server reset the connection" },
    { ERROR_NAME_SERVER_TIMEOUT, "no name server", "The name server does not answer" },
    { ERROR_ACCESS_DENIED, "no permission", "Permission denied" },
};

const OpenFailureText* FindOpenFailure(APIRET rc)
{
    for (const OpenFailureText& text : OPEN_FAILURES)
        if (text.rc == rc)
            return &text;
    return nullptr;
}

// What the last open that failed found of ModemManager (MMHOLD_*). Window thread.
ULONG g_ulLastHold = MMHOLD_NONE;

// The words for a port in use where ModemManager holds it, or may: the status line's and the
// message box's second line, by how sure that is.
struct InUseText {
    ULONG ulHold;
    PCSZ pszWord;
    PCSZ pszReason;
};

constexpr InUseText IN_USE_TEXTS[] = {
    { MMHOLD_PROCESS, "in use by ModemManager",
        "The device is in use by ModemManager, which probes new adapters for a modem: try again "
        "in a few seconds" },
    { MMHOLD_MODEM, "in use by ModemManager",
        "The device is in use by ModemManager, which has taken the adapter for a modem and keeps "
        "it" },
    { MMHOLD_PERHAPS, "in use by another program, perhaps ModemManager",
        "The device is in use by another program, perhaps ModemManager, which probes new USB "
        "adapters for a modem: if so, try again in a few seconds" },
};

const InUseText* FindInUse(APIRET rc, ULONG ulHold)
{
    if (rc != ERROR_SHARING_VIOLATION)
        return nullptr;
    for (const InUseText& text : IN_USE_TEXTS)
        if (text.ulHold == ulHold)
            return &text;
    return nullptr;
}

// What is known of ModemManager's part in a failed open: asked only of a local port in use.
ULONG InUseHold(PCSZ pszDevice, APIRET rc)
{
    ULONG ulHold = MMHOLD_NONE;
    if (rc == ERROR_SHARING_VIOLATION && *pszDevice != '\0'
        && std::string_view(pszDevice).find("://") == std::string_view::npos)
        DosQueryModemManagerHold(pszDevice, &ulHold);
    return ulHold;
}

// ModemManager holds the port, or may: why, and the way out, with the adapter's own ids for
// the udev rule where it has them.
std::string ModemManagerReason(PCSZ pszDevice, const InUseText& text)
{
    std::string strReason = text.pszReason;
    USHORT usVendor = 0;
    USHORT usProduct = 0;
    if (DosQueryUsbIds(pszDevice, &usVendor, &usProduct) == NO_ERROR) {
        char szRule[160];
        std::snprintf(szRule, sizeof szRule,
            "\nTo keep it away from this adapter, add the udev rule ATTRS{idVendor}==\"%04x\", "
            "ATTRS{idProduct}==\"%04x\", ENV{ID_MM_DEVICE_IGNORE}=\"1\" (see man pelmar)",
            unsigned(usVendor), unsigned(usProduct));
        strReason += szRule;
    } else {
        strReason += "\nA udev rule keeps it away from the adapter (see man pelmar)";
    }
    return strReason;
}

// Why the device could not be opened, in words a user can act on; empty when there is nothing
// useful to say. ulHold is what InUseHold found.
std::string OpenFailureReason(PCSZ pszDevice, APIRET rc, ULONG ulHold)
{
    // An empty name is not found either, but no adapter is missing.
    if (*pszDevice == '\0')
        return "No device is set: choose one under Settings";
    if (const InUseText* pInUse = FindInUse(rc, ulHold))
        return ModemManagerReason(pszDevice, *pInUse);
    if (rc == ERROR_ACCESS_DENIED) {
        char szGroup[CCHGROUP] = "";
        BOOL fMember = TRUE;
        if (DosQueryDeviceGroup(pszDevice, szGroup, sizeof szGroup, &fMember) == NO_ERROR
            && !fMember)
            return FormatReport("Permission denied: your user is not in the group '%s' "
                                "(sudo adduser $USER %s, then log in again)",
                { szGroup, szGroup });
    }
    const OpenFailureText* pText = FindOpenFailure(rc);
    return pText ? pText->pszReason : std::string();
}

} // namespace

APIRET OpenDevice(PCSZ pszDevice, PHFILE phf)
{
    ULONG ulAction = 0;
    return DosOpen(pszDevice, phf, &ulAction, 0, FILE_NORMAL,
        OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
        OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr);
}

PCSZ OpenFailureWord(APIRET rc, ULONG ulHold)
{
    if (const InUseText* pInUse = FindInUse(rc, ulHold))
        return pInUse->pszWord;
    const OpenFailureText* pText = FindOpenFailure(rc);
    return pText ? pText->pszWord : nullptr;
}

ULONG LastOpenHold()
{
    return g_ulLastHold;
}

void NoteTryResult(APIRET rc, ULONG ulHold)
{
    g_ulLastHold = ulHold;
    NoteConnecting(false);
    NoteOpenResult(rc);
    // Shown before the message that says why, which waits for the user.
    if (rc != NO_ERROR)
        NotifyLinkChanged();
}

HFILE OpenPort(PAPPDATA pAppData)
{
    HFILE hf = 0;
    const APIRET rc = OpenDevice(DeviceName(pAppData), &hf);
    // Found before the status line is told, which names ModemManager too.
    const ULONG ulHold = InUseHold(DeviceName(pAppData), rc);
    NoteTryResult(rc, ulHold);
    if (rc != NO_ERROR) {
        // The message stays as it was; a second line says why, where that helps.
        const std::string strReason = OpenFailureReason(DeviceName(pAppData), rc, ulHold);
        if (strReason.empty())
            ReportError("Couldn't open '%s'", DeviceName(pAppData));
        else
            ReportError("Couldn't open '%s'\n%s", DeviceName(pAppData), strReason.c_str());
        return HFILE_INVALID;
    }
    return hf;
}

ULONG ConfigurePort(PAPPDATA pAppData)
{
    // The driver's block is 11 bytes; both requests are given 12.
    BYTE abDcb[12] = {};
    ULONG cbData = sizeof abDcb;
    APIRET rc = DosDevIOCtl(pAppData->hCom, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr,
        abDcb, sizeof abDcb, &cbData);
    if (rc != NO_ERROR) {
        // A device that knows no serial requests (/dev/null) answers with ERROR_BAD_COMMAND.
        if (rc == ERROR_BAD_COMMAND)
            ReportError("Error %lu obtaining flow control parameters (DCB)\n"
                        "'%s' is not a serial port: choose a serial device under Settings",
                rc, DeviceName(pAppData));
        else
            ReportError("Error %lu obtaining flow control parameters (DCB)", rc);
        return rc;
    }

    DCBINFO dcb;
    std::memcpy(&dcb, abDcb, sizeof dcb);
    const DCBPARAMETERS& params = pAppData->DcbParameters;
    dcb.usWriteTimeout = WRITE_TIMEOUT;
    dcb.usReadTimeout = READ_TIMEOUT;
    dcb.fbCtlHndShake
        = params.fCtsHandshake ? MODE_DTR_CONTROL | MODE_CTS_HANDSHAKE : MODE_DTR_CONTROL;
    dcb.fbFlowReplace = params.fRtsHandshake ? MODE_TRANSMIT_TOGGLE : MODE_RTS_CONTROL;

    // Write time-out on, wait-for-something reads; the rest depends on whether the driver
    // has extended hardware buffering at all.
    BYTE fbTimeout = MODE_WAIT_READ_TIMEOUT;
    if ((dcb.fbTimeout & BUFFERING_MASK) == 0) {
        if (params.fExtBuffering)
            ReportError("%s does not support extended hardware buffering", DeviceName(pAppData));
    } else if (!params.fExtBuffering) {
        fbTimeout |= BUFFERING_OFF;
    } else {
        fbTimeout |= BUFFERING_ON | RxTriggerBits(params.ulRxTrigger);
        if (params.ulTxLoad != 1)
            fbTimeout |= TX_LOAD_16;
    }
    dcb.fbTimeout = fbTimeout;
    std::memcpy(abDcb, &dcb, sizeof dcb);

    ULONG cbParams = sizeof abDcb;
    rc = DosDevIOCtl(pAppData->hCom, IOCTL_ASYNC, ASYNC_SETDCBINFO, abDcb, sizeof abDcb, &cbParams,
        nullptr, 0, nullptr);
    if (rc != NO_ERROR) {
        ReportError("Error %lu setting flow control parameters (DCB)", rc);
        return rc;
    }

    cbParams = sizeof pAppData->LineControl;
    rc = DosDevIOCtl(pAppData->hCom, IOCTL_ASYNC, ASYNC_SETLINECTRL, &pAppData->LineControl,
        sizeof pAppData->LineControl, &cbParams, nullptr, 0, nullptr);
    if (rc != NO_ERROR) {
        ReportError("Error %lu setting Databits, Parity, Stopbits\n"
                    "The device refused this data format (a pseudo-terminal takes only 8 data "
                    "bits without parity): choose another under Settings",
            rc);
        return rc;
    }
    return NO_ERROR;
}

ULONG SetLineSpeed(PAPPDATA pAppData)
{
    ULONG cbParams = sizeof pAppData->LineSpeed;
    APIRET rc = DosDevIOCtl(pAppData->hCom, IOCTL_ASYNC, ASYNC_EXTSETBAUDRATE, &pAppData->LineSpeed,
        sizeof pAppData->LineSpeed, &cbParams, nullptr, 0, nullptr);
    if (rc != NO_ERROR)
        ReportError("Sys%04lu: SetBps() error\n"
                    "The device refused the bit rate of %lu bit/s: choose another speed under "
                    "Settings",
            rc, pAppData->LineSpeed.ulBitRate);
    return rc;
}

bool IsRawTcpName(PCSZ pszDevice)
{
    static constexpr char SCHEME[] = "tcp://";
    if (!pszDevice)
        return false;
    for (size_t i = 0; i + 1 < sizeof SCHEME; ++i)
        if (pszDevice[i] == '\0' || (pszDevice[i] | 0x20) != SCHEME[i])
            return false;
    return true;
}

ULONG QueryMaxSpeed(PAPPDATA pAppData)
{
    ULONG ulType = 0;
    ULONG ulAttr = 0;
    if (pAppData->hCom == 0 || DosQueryHType(pAppData->hCom, &ulType, &ulAttr) != NO_ERROR
        || ulType != HANDTYPE_DEVICE)
        return 0;
    BYTE abRates[15] = {};
    ULONG cbData = sizeof abRates;
    APIRET rc = DosDevIOCtl(pAppData->hCom, IOCTL_ASYNC, ASYNC_EXTGETBAUDRATE, nullptr, 0, nullptr,
        abRates, sizeof abRates, &cbData);
    // A device that knows no serial requests (/dev/null) has no rates; its link start has
    // already said that it is no serial port.
    if (rc == ERROR_BAD_COMMAND)
        return 0;
    if (rc != NO_ERROR) {
        ReportError("Sys%04lu: Get Extended Baud Rate failed\n", rc);
        return 0;
    }
    return ULONG(abRates[10]) | ULONG(abRates[11]) << 8 | ULONG(abRates[12]) << 16
        | ULONG(abRates[13]) << 24;
}
