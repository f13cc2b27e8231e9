// DosDevIOCtl: the serial driver's requests (category 0x01) and the general device requests
// (category 0x0B), mapped onto termios, modem-line and break ioctls and sysfs.
#include "platform/dos/dosdevice.h"
#include "platform/dos/dostest.h"

#include "platform/dos/dosbaud.h"
#include "platform/dos/doshandle.h"
#include "platform/dos/dossys.h"
#include "platform/dos/dostty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// ---- Test seam ------------------------------------------------------------------------------

struct Seam {
    std::mutex mutex;
    std::function<void(const DosIoctlRecord&)> observer;
    std::map<std::pair<ULONG, ULONG>, APIRET> failures;
    int reportedBuffering = -1;
    APIRET modemLineFailure = 0;
    ULONG reportedMaxRate = 0; // 0: the driver's own
    int reportedModemInput = -1; // -1: the driver's own
};

Seam& TheSeam()
{
    static Seam* pSeam = new Seam;
    return *pSeam;
}

// Long enough for a command line at 2400 bit/s; the window thread waits for it.
constexpr int BREAK_DRAIN_MS = 500;

// ---- Packets --------------------------------------------------------------------------------

ULONG GetULong(const BYTE* pb)
{
    return ULONG(pb[0]) | ULONG(pb[1]) << 8 | ULONG(pb[2]) << 16 | ULONG(pb[3]) << 24;
}

void PutULong(BYTE* pb, ULONG ul)
{
    for (int i = 0; i < 4; ++i)
        pb[i] = BYTE(ul >> (8 * i));
}

// ---- sysfs ----------------------------------------------------------------------------------

unsigned long ReadSysfsNumber(const std::string& path)
{
    int fd = dossys::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char ach[32] = {};
    long n = dossys::Read(fd, ach, sizeof ach - 1);
    dossys::Close(fd);
    return n > 0 ? std::strtoul(ach, nullptr, 10) : 0;
}

void WriteSysfsNumber(const std::string& path, unsigned long ul)
{
    int fd = dossys::Open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::string text = std::to_string(ul) + "\n";
    dossys::Write(fd, text.data(), text.size());
    dossys::Close(fd);
}

// Only a UART with a FIFO has a receive trigger level to set.
bool HasFifo(const doshandle::Handle& h)
{
    return !h.sysfsDir.empty()
        && dossys::Access((h.sysfsDir + "/rx_trig_bytes").c_str(), F_OK) == 0;
}

constexpr unsigned long TRIGGER_LEVELS[4] = { 1, 4, 8, 14 };

BYTE TriggerCode(unsigned long ulLevel)
{
    BYTE code = 0;
    for (BYTE i = 0; i < 4; ++i)
        if (ulLevel >= TRIGGER_LEVELS[i])
            code = i;
    return code;
}

// Bits 3-7 of fbTimeout: buffering mode, receive trigger and transmit load count.
BYTE BufferingBits(const doshandle::Handle& h, BYTE fbStored)
{
    {
        Seam& seam = TheSeam();
        std::lock_guard lock(seam.mutex);
        if (seam.reportedBuffering >= 0)
            return BYTE(seam.reportedBuffering) & 0xF8;
    }
    if (!HasFifo(h))
        return 0;
    if (fbStored & 0x18)
        return fbStored & 0xF8;
    // Not set through this handle yet: on, at the driver's trigger level, 16 bytes a load.
    return BYTE(0x10 | TriggerCode(ReadSysfsNumber(h.sysfsDir + "/rx_trig_bytes")) << 5 | 0x80);
}

// ---- Modem lines ----------------------------------------------------------------------------

// A pty has no modem lines; that is no failure of the request.
APIRET SetModemLine(int fd, int line, bool fOn)
{
    {
        Seam& seam = TheSeam();
        std::lock_guard lock(seam.mutex);
        if (seam.modemLineFailure != NO_ERROR)
            return seam.modemLineFailure;
    }
    if (dossys::Ioctl(fd, fOn ? TIOCMBIS : TIOCMBIC, &line) == 0 || errno == ENOTTY
        || errno == EINVAL)
        return NO_ERROR;
    return ERROR_GEN_FAILURE;
}

// The input lines as the modem status byte. A pty has none to report.
APIRET GetModemInput(doshandle::Handle& h, BYTE* pData, ULONG cbData, PULONG pcbData)
{
    if (!pData || cbData < 1)
        return ERROR_INVALID_PARAMETER;
    int reported = -1;
    {
        Seam& seam = TheSeam();
        std::lock_guard lock(seam.mutex);
        reported = seam.reportedModemInput;
    }
    if (reported < 0) {
        int lines = 0;
        if (dossys::Ioctl(h.fd, TIOCMGET, &lines) != 0)
            return errno == ENOTTY || errno == EINVAL ? ERROR_BAD_COMMAND : ERROR_GEN_FAILURE;
        reported = ((lines & TIOCM_CTS) ? CTS_ON : 0) | ((lines & TIOCM_DSR) ? DSR_ON : 0)
            | ((lines & TIOCM_RI) ? RI_ON : 0) | ((lines & TIOCM_CD) ? DCD_ON : 0);
    }
    pData[0] = BYTE(reported);
    if (pcbData)
        *pcbData = 1;
    return NO_ERROR;
}

// RTS raised for each transmission, where the driver can do that (RS485 mode).
bool SetTransmitToggle(int fd, bool fOn)
{
    serial_rs485 rs485 {};
    if (dossys::Ioctl(fd, TIOCGRS485, &rs485) != 0)
        return false;
    if (bool(rs485.flags & SER_RS485_ENABLED) == fOn)
        return true;
    if (fOn)
        rs485.flags
            = (rs485.flags | SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND) & ~SER_RS485_RTS_AFTER_SEND;
    else
        rs485.flags &= ~SER_RS485_ENABLED;
    return dossys::Ioctl(fd, TIOCSRS485, &rs485) == 0;
}

// ---- Requests -------------------------------------------------------------------------------

APIRET GetDcbInfo(doshandle::Handle& h, BYTE* pData, ULONG cbData, PULONG pcbData)
{
    if (!pData || cbData < sizeof(DCBINFO))
        return ERROR_INVALID_PARAMETER;
    termios t {};
    if (dostty::TcGetAttr(h.fd, &t) != 0)
        return ERROR_GEN_FAILURE;
    DCBINFO dcb;
    {
        std::lock_guard lock(h.mutex);
        dcb = h.dcb;
    }
    // The handshake bits follow what the tty really does.
    if (!dostty::HasHardwareHandshake(t)) {
        dcb.fbCtlHndShake &= BYTE(~MODE_CTS_HANDSHAKE);
        if ((dcb.fbFlowReplace & MODE_TRANSMIT_TOGGLE) == MODE_RTS_HANDSHAKE)
            dcb.fbFlowReplace
                = BYTE((dcb.fbFlowReplace & ~MODE_TRANSMIT_TOGGLE) | MODE_RTS_CONTROL);
    } else if (!(dcb.fbCtlHndShake & MODE_CTS_HANDSHAKE)
        && (dcb.fbFlowReplace & MODE_TRANSMIT_TOGGLE) != MODE_RTS_HANDSHAKE) {
        dcb.fbCtlHndShake |= MODE_CTS_HANDSHAKE;
    }
    dcb.fbTimeout = BYTE((dcb.fbTimeout & 0x07) | BufferingBits(h, dcb.fbTimeout));
    dcb.bXONChar = BYTE(t.c_cc[VSTART]);
    dcb.bXOFFChar = BYTE(t.c_cc[VSTOP]);
    std::memcpy(pData, &dcb, sizeof dcb);
    if (cbData > sizeof dcb)
        std::memset(pData + sizeof dcb, 0, cbData - sizeof dcb);
    if (pcbData)
        *pcbData = sizeof dcb;
    return NO_ERROR;
}

// The line as it stood before a change of the device control block, put back when a step of
// the change fails, so that the line is never left half changed (CRTSCTS on, RTS not).
struct LineState {
    termios t {};
    int modemLines = 0;
    bool fModemLines = false; // a pty has none
    serial_rs485 rs485 {};
    bool fRs485 = false;

    bool Save(int fd)
    {
        fModemLines = dossys::Ioctl(fd, TIOCMGET, &modemLines) == 0;
        fRs485 = dossys::Ioctl(fd, TIOCGRS485, &rs485) == 0;
        return dostty::TcGetAttr(fd, &t) == 0;
    }
    APIRET Restore(int fd, APIRET rc)
    {
        dostty::TcSetAttr(fd, t);
        if (fModemLines) {
            int lines = modemLines & (TIOCM_DTR | TIOCM_RTS);
            int off = ~modemLines & (TIOCM_DTR | TIOCM_RTS);
            dossys::Ioctl(fd, TIOCMBIS, &lines);
            dossys::Ioctl(fd, TIOCMBIC, &off);
        }
        if (fRs485)
            dossys::Ioctl(fd, TIOCSRS485, &rs485);
        return rc;
    }
};

APIRET SetDcbInfo(doshandle::Handle& h, const BYTE* pParams, ULONG cbParams)
{
    if (!pParams || cbParams < sizeof(DCBINFO))
        return ERROR_INVALID_PARAMETER;
    DCBINFO dcb;
    std::memcpy(&dcb, pParams, sizeof dcb);
    const BYTE rtsMode = dcb.fbFlowReplace & MODE_TRANSMIT_TOGGLE;
    const bool fHandshake
        = (dcb.fbCtlHndShake & MODE_CTS_HANDSHAKE) || rtsMode == MODE_RTS_HANDSHAKE;

    LineState before;
    if (!before.Save(h.fd))
        return ERROR_GEN_FAILURE;
    termios t = before.t;
    dostty::SetHardwareHandshake(t, fHandshake);
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (dcb.fbFlowReplace & 0x01)
        t.c_iflag |= IXON;
    if (dcb.fbFlowReplace & 0x02)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = cc_t(dcb.bXONChar);
    t.c_cc[VSTOP] = cc_t(dcb.bXOFFChar);
    termios back {};
    if (dostty::TcSetAttr(h.fd, t) != 0 || dostty::TcGetAttr(h.fd, &back) != 0)
        return before.Restore(h.fd, ERROR_GEN_FAILURE);
    if (dostty::HasHardwareHandshake(back) != fHandshake)
        return before.Restore(h.fd, ERROR_INVALID_PARAMETER);

    // DTR off (00) is the only mode that drops it; input handshake on DTR has no Linux
    // counterpart, so it leaves DTR on.
    if (APIRET rc = SetModemLine(h.fd, TIOCM_DTR, (dcb.fbCtlHndShake & 0x03) != 0))
        return before.Restore(h.fd, rc);
    const bool fToggle = rtsMode == MODE_TRANSMIT_TOGGLE && SetTransmitToggle(h.fd, true);
    if (rtsMode != MODE_TRANSMIT_TOGGLE)
        SetTransmitToggle(h.fd, false);
    if (rtsMode != MODE_RTS_HANDSHAKE && !fToggle) {
        if (APIRET rc = SetModemLine(h.fd, TIOCM_RTS, rtsMode != 0))
            return before.Restore(h.fd, rc);
    }

    // The trigger level is a property of the UART; setting it needs write access to sysfs,
    // and where that is refused the driver keeps its own level.
    if (HasFifo(h) && (dcb.fbTimeout & 0x18) == 0x10)
        WriteSysfsNumber(
            h.sysfsDir + "/rx_trig_bytes", TRIGGER_LEVELS[(dcb.fbTimeout >> 5) & 0x03]);

    {
        std::lock_guard lock(h.mutex);
        h.dcb = dcb;
    }
    // A read that is already waiting goes on under the new time-out and mode.
    dossys::SignalEventFd(h.settingsFd);
    return NO_ERROR;
}

// A pty silently forces 8 data bits and no parity, so the format is read back: a format the
// device did not take is an error, not a success.
APIRET SetLineCtrl(doshandle::Handle& h, const BYTE* pParams, ULONG cbParams)
{
    if (!pParams || cbParams < 3)
        return ERROR_INVALID_PARAMETER;
    termios t {};
    if (dostty::TcGetAttr(h.fd, &t) != 0)
        return ERROR_GEN_FAILURE;
    if (!dostty::SetLineControl(t, pParams[0], pParams[1], pParams[2]))
        return ERROR_INVALID_PARAMETER;
    // glibc reads a pty's settings back itself and fails with EINVAL.
    termios back {};
    if (dostty::TcSetAttr(h.fd, t) != 0)
        return errno == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_GEN_FAILURE;
    if (dostty::TcGetAttr(h.fd, &back) != 0)
        return ERROR_GEN_FAILURE;
    if (!dostty::SameLineControl(t, back))
        return ERROR_INVALID_PARAMETER;
    if (cbParams >= 4 && pParams[3] != 0 && dossys::Ioctl(h.fd, TIOCSBRK, nullptr) != 0)
        return ERROR_GEN_FAILURE;
    return NO_ERROR;
}

APIRET SetBitRate(doshandle::Handle& h, const BYTE* pParams, ULONG cbParams)
{
    if (!pParams || cbParams < 4)
        return ERROR_INVALID_PARAMETER;
    const ULONG ulRate = GetULong(pParams);
    if (ulRate == 0)
        return ERROR_INVALID_PARAMETER;
    unsigned long ulOld = 0;
    if (dosbaud::GetRate(h.fd, &ulOld) != 0 || dosbaud::SetRate(h.fd, ulRate) != 0)
        return ERROR_GEN_FAILURE;
    // A UART driver takes the nearest rate its divisor gives, or falls back to another one
    // without a word; a rate more than 2 % off is not the one asked for.
    unsigned long ulNow = 0;
    if (dosbaud::GetRate(h.fd, &ulNow) != 0)
        return ERROR_GEN_FAILURE;
    const unsigned long ulDiff = ulNow > ulRate ? ulNow - ulRate : ulRate - ulNow;
    if (ulDiff * 50 > ulRate) {
        dosbaud::SetRate(h.fd, ulOld);
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(h.mutex);
    h.bFraction = cbParams >= 5 ? pParams[4] : 0;
    return NO_ERROR;
}

APIRET GetBitRate(doshandle::Handle& h, BYTE* pData, ULONG cbData, PULONG pcbData)
{
    constexpr ULONG CB_BLOCK = 15;
    constexpr ULONG LOWEST_RATE = 50;
    if (!pData || cbData < CB_BLOCK)
        return ERROR_INVALID_PARAMETER;
    unsigned long ulNow = 0;
    if (dosbaud::GetRate(h.fd, &ulNow) != 0)
        return ERROR_GEN_FAILURE;
    const unsigned long ulClock = h.sysfsDir.empty() ? 0 : ReadSysfsNumber(h.sysfsDir + "/uartclk");
    std::memset(pData, 0, CB_BLOCK);
    PutULong(pData, ULONG(ulNow));
    {
        std::lock_guard lock(h.mutex);
        pData[4] = h.bFraction;
    }
    PutULong(pData + 5, LOWEST_RATE);
    ULONG ulMax = ULONG(dosbaud::MaxRate(h.fd, ulClock));
    {
        Seam& seam = TheSeam();
        std::lock_guard lock(seam.mutex);
        if (seam.reportedMaxRate)
            ulMax = seam.reportedMaxRate;
    }
    PutULong(pData + 10, ulMax);
    if (pcbData)
        *pcbData = CB_BLOCK;
    return NO_ERROR;
}

APIRET SetBreak(doshandle::Handle& h, bool fOn, BYTE* pData, ULONG cbData, PULONG pcbData)
{
    // The break's own flushes follow it anyway; what a held line cannot send is discarded first.
    if (fOn)
        dostty::DrainOrDiscardOutput(h.fd, BREAK_DRAIN_MS);
    if (dossys::Ioctl(h.fd, fOn ? TIOCSBRK : TIOCCBRK, nullptr) != 0)
        return ERROR_GEN_FAILURE;
    // The COM error word: no line errors are tracked.
    if (pData && cbData >= 2) {
        pData[0] = pData[1] = 0;
        if (pcbData)
            *pcbData = 2;
    }
    return NO_ERROR;
}

APIRET Flush(doshandle::Handle& h, int queue)
{
    if (queue != TCIFLUSH)
        return dostty::TcFlush(h.fd, queue) == 0 ? NO_ERROR : ERROR_GEN_FAILURE;
    // What the receive queue holds came before the flush too. Under its lock, so that a read
    // cannot take bytes from the device in between and keep some that came before.
    std::lock_guard lock(h.rxMutex);
    h.iRxFirst = h.iRxEnd = 0;
    return dostty::TcFlush(h.fd, queue) == 0 ? NO_ERROR : ERROR_GEN_FAILURE;
}

APIRET Dispatch(HFILE hDevice, ULONG category, ULONG function, BYTE* pParams, ULONG cbParams,
    BYTE* pData, ULONG cbData, PULONG pcbData)
{
    doshandle::Ref h = doshandle::Find(hDevice);
    if (!h)
        return ERROR_INVALID_HANDLE;
    {
        Seam& seam = TheSeam();
        std::lock_guard lock(seam.mutex);
        auto it = seam.failures.find({ category, function });
        if (it != seam.failures.end())
            return it->second;
    }
    if (category != IOCTL_ASYNC && category != IOCTL_GENERAL)
        return ERROR_BAD_COMMAND;
    if (!h->isTty)
        return ERROR_BAD_COMMAND;
    if (category == IOCTL_GENERAL) {
        switch (function) {
        case DEV_FLUSHINPUT:
            return Flush(*h, TCIFLUSH);
        case DEV_FLUSHOUTPUT:
            return Flush(*h, TCOFLUSH);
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
    case ASYNC_GETMODEMINPUT:
        return GetModemInput(*h, pData, cbData, pcbData);
    case ASYNC_SETBREAKON:
        return SetBreak(*h, true, pData, cbData, pcbData);
    case ASYNC_SETBREAKOFF:
        return SetBreak(*h, false, pData, cbData, pcbData);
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
    if (!pbParams)
        cbParmLenMax = 0;
    if (!pbData)
        cbDataLenMax = 0;
    if (pcbDataLen)
        *pcbDataLen = 0;
    APIRET rc = Dispatch(
        hDevice, category, function, pbParams, cbParmLenMax, pbData, cbDataLenMax, pcbDataLen);
    if (pcbParmLen)
        *pcbParmLen = cbParmLenMax;

    std::function<void(const DosIoctlRecord&)> observer;
    {
        Seam& seam = TheSeam();
        std::lock_guard lock(seam.mutex);
        observer = seam.observer;
    }
    if (observer) {
        DosIoctlRecord record { hDevice, category, function,
            std::vector<BYTE>(pbParams, pbParams + cbParmLenMax),
            std::vector<BYTE>(pbData, pbData + cbDataLenMax), rc,
            std::chrono::steady_clock::now() };
        observer(record);
    }
    return rc;
}

void DosTestSetIoctlObserver(std::function<void(const DosIoctlRecord&)> observer)
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    seam.observer = std::move(observer);
}

void DosTestFailIoctl(ULONG category, ULONG function, APIRET rc)
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    if (rc)
        seam.failures[{ category, function }] = rc;
    else
        seam.failures.erase({ category, function });
}

void DosTestFailModemLines(APIRET rc)
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    seam.modemLineFailure = rc;
}

void DosTestSetReportedBuffering(int bits)
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    seam.reportedBuffering = bits;
}

void DosTestSetReportedMaxRate(ULONG ulRate)
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    seam.reportedMaxRate = ulRate;
}

void DosTestSetModemInput(int bits)
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    seam.reportedModemInput = bits;
}

void DosTestReset()
{
    Seam& seam = TheSeam();
    std::lock_guard lock(seam.mutex);
    seam.reportedModemInput = -1;
    seam.reportedMaxRate = 0;
    seam.observer = nullptr;
    seam.failures.clear();
    seam.reportedBuffering = -1;
    seam.modemLineFailure = NO_ERROR;
    dostty::SetStuckOutput(0);
    DosTestSetReadObserver({});
}
