// The tty device: the serial driver's requests (time-outs and modes kept per handle, the rest
// on termios, modem-line and break ioctls and sysfs), the receive queue's reads and the drain
// on close.
#include "platform/dos/internal/devices/dosttydev.h"

#include "platform/dos/internal/devices/dosbaud.h"
#include "platform/dos/internal/devices/dosclaim.h"
#include "platform/dos/internal/devices/dosserial.h"
#include "platform/dos/internal/devices/dostty.h"
#include "platform/dos/internal/dosextend.h"
#include "platform/internal/dossys.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/serial.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>

namespace dosdev {

namespace {

// Long enough for a command line at 2400 bit/s, short enough not to hold a restart.
constexpr int CLOSE_DRAIN_MS = 500;
// Long enough for a command line at 2400 bit/s; the window thread waits for it.
constexpr int BREAK_DRAIN_MS = 500;
constexpr ULONG LOWEST_RATE = 50;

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

constexpr unsigned long TRIGGER_LEVELS[4] = { 1, 4, 8, 14 };

BYTE TriggerCode(unsigned long ulLevel)
{
    BYTE code = 0;
    for (BYTE i = 0; i < 4; ++i)
        if (ulLevel >= TRIGGER_LEVELS[i])
            code = i;
    return code;
}

// ---- Modem lines ----------------------------------------------------------------------------

// A pty has no modem lines; that is no failure of the request.
APIRET SetModemLine(int fd, int line, bool fOn)
{
    if (const auto failure = dos::Extensions().modemLineFailure)
        if (APIRET rc = failure(); rc != NO_ERROR)
            return rc;
    if (dossys::Ioctl(fd, fOn ? TIOCMBIS : TIOCMBIC, &line) == 0 || errno == ENOTTY
        || errno == EINVAL)
        return NO_ERROR;
    return ERROR_GEN_FAILURE;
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

// ---- The device -----------------------------------------------------------------------------

class TtyDevice final : public SerialDevice {
public:
    TtyDevice(
        int fd, int wakeFd, int settingsFd, int iClaim, std::string sysfsDir, const DCBINFO& dcb)
        : SerialDevice(fd, wakeFd, settingsFd, HANDTYPE_DEVICE, dcb)
        , iClaim_(iClaim)
        , sysfsDir_(std::move(sysfsDir))
    {
    }

    ~TtyDevice() override
    {
        dostty::DrainOrDiscardOutput(fd, CLOSE_DRAIN_MS);
        // A tty keeps TIOCEXCL after the last close, and the next opener would be refused.
        if (iClaim_ >= 0)
            dosclaim::Release(iClaim_);
    }

    APIRET GetDcb(DCBINFO& dcbOut) override;
    APIRET SetDcb(const DCBINFO& dcb) override;
    APIRET SetLineControl(const LineControl& line) override;
    APIRET SetBitRate(ULONG ulRate, BYTE bFraction) override;
    APIRET GetBitRates(BitRates& rates) override;
    APIRET SetBreak(bool fOn) override;
    APIRET GetModemInput(BYTE& bStatus) override;

protected:
    long Fill(BYTE* pb, size_t cb) override { return dossys::Read(fd, pb, cb); }
    bool FlushInput() override { return dostty::TcFlush(fd, TCIFLUSH) == 0; }
    bool FlushOutput() override { return dostty::TcFlush(fd, TCOFLUSH) == 0; }

private:
    // Only a UART with a FIFO has a receive trigger level to set.
    bool HasFifo() const
    {
        return !sysfsDir_.empty()
            && dossys::Access((sysfsDir_ + "/rx_trig_bytes").c_str(), F_OK) == 0;
    }
    // A pseudo-terminal (the slaves' majors 136-143) or an adapter on USB (ttyUSB, ttyACM and
    // the like) buffers in its own hardware all the time: a request for extended buffering is
    // met there, though there is nothing to switch. Only a UART without a FIFO really has none.
    bool BuffersOnItsOwn() const
    {
        constexpr std::string_view kPrefix = "/sys/dev/char/";
        if (sysfsDir_.rfind(kPrefix, 0) != 0)
            return false;
        const unsigned long ulMajor = std::strtoul(sysfsDir_.c_str() + kPrefix.size(), nullptr, 10);
        if (ulMajor >= 136 && ulMajor <= 143)
            return true;
        std::string strDevice;
        return dossys::Realpath(sysfsDir_.c_str(), strDevice)
            && strDevice.find("/usb") != std::string::npos;
    }
    BYTE BufferingBits(BYTE fbStored) const;

    const int iClaim_; // the exclusive claim on the tty (flag and lock file), -1 for none
    const std::string sysfsDir_;
    std::mutex rateMutex_;
    BYTE bFraction_ = 0;
};

// Bits 3-7 of fbTimeout: buffering mode, receive trigger and transmit load count.
BYTE TtyDevice::BufferingBits(BYTE fbStored) const
{
    if (const auto reported = dos::Extensions().reportedBuffering)
        if (const int bits = reported(); bits >= 0)
            return BYTE(bits) & 0xF8;
    if (!HasFifo() && !BuffersOnItsOwn())
        return 0;
    if (fbStored & 0x18)
        return fbStored & 0xF8;
    if (!HasFifo())
        return 0x10 | 0x80; // on; the levels are the adapter's own
    // Not set through this handle yet: on, at the driver's trigger level, 16 bytes a load.
    return BYTE(0x10 | TriggerCode(ReadSysfsNumber(sysfsDir_ + "/rx_trig_bytes")) << 5 | 0x80);
}

APIRET TtyDevice::GetDcb(DCBINFO& dcbOut)
{
    termios t {};
    if (dostty::TcGetAttr(fd, &t) != 0)
        return ERROR_GEN_FAILURE;
    DCBINFO dcb = StoredDcb();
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
    dcb.fbTimeout = BYTE((dcb.fbTimeout & 0x07) | BufferingBits(dcb.fbTimeout));
    dcb.bXONChar = BYTE(t.c_cc[VSTART]);
    dcb.bXOFFChar = BYTE(t.c_cc[VSTOP]);
    dcbOut = dcb;
    return NO_ERROR;
}

APIRET TtyDevice::SetDcb(const DCBINFO& dcb)
{
    const BYTE rtsMode = dcb.fbFlowReplace & MODE_TRANSMIT_TOGGLE;
    const bool fHandshake
        = (dcb.fbCtlHndShake & MODE_CTS_HANDSHAKE) || rtsMode == MODE_RTS_HANDSHAKE;

    LineState before;
    if (!before.Save(fd))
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
    if (dostty::TcSetAttr(fd, t) != 0 || dostty::TcGetAttr(fd, &back) != 0)
        return before.Restore(fd, ERROR_GEN_FAILURE);
    if (dostty::HasHardwareHandshake(back) != fHandshake)
        return before.Restore(fd, ERROR_INVALID_PARAMETER);

    // DTR off (00) is the only mode that drops it; input handshake on DTR has no Linux
    // counterpart, so it leaves DTR on.
    if (APIRET rc = SetModemLine(fd, TIOCM_DTR, (dcb.fbCtlHndShake & 0x03) != 0))
        return before.Restore(fd, rc);
    const bool fToggle = rtsMode == MODE_TRANSMIT_TOGGLE && SetTransmitToggle(fd, true);
    if (rtsMode != MODE_TRANSMIT_TOGGLE)
        SetTransmitToggle(fd, false);
    if (rtsMode != MODE_RTS_HANDSHAKE && !fToggle) {
        if (APIRET rc = SetModemLine(fd, TIOCM_RTS, rtsMode != 0))
            return before.Restore(fd, rc);
    }

    // The trigger level is a property of the UART; setting it needs write access to sysfs,
    // and where that is refused the driver keeps its own level.
    if (HasFifo() && (dcb.fbTimeout & 0x18) == 0x10)
        WriteSysfsNumber(sysfsDir_ + "/rx_trig_bytes", TRIGGER_LEVELS[(dcb.fbTimeout >> 5) & 0x03]);

    StoreDcb(dcb);
    return NO_ERROR;
}

// A pty silently forces 8 data bits and no parity, so the format is read back: a format the
// device did not take is an error, not a success.
APIRET TtyDevice::SetLineControl(const LineControl& line)
{
    termios before {};
    if (dostty::TcGetAttr(fd, &before) != 0)
        return ERROR_GEN_FAILURE;
    termios t = before;
    if (!dostty::SetLineControl(t, line.bDataBits, line.bParity, line.bStopBits))
        return ERROR_INVALID_PARAMETER;
    // glibc reads a pty's settings back itself and fails with EINVAL. The kernel keeps what it
    // could take of a refused request (a pty takes the stop bits but not 7 data bits), so a
    // refusal puts the line back as it was.
    termios back {};
    if (dostty::TcSetAttr(fd, t) != 0) {
        const APIRET rc = errno == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_GEN_FAILURE;
        dostty::TcSetAttr(fd, before);
        return rc;
    }
    if (dostty::TcGetAttr(fd, &back) != 0)
        return ERROR_GEN_FAILURE;
    if (!dostty::SameLineControl(t, back)) {
        dostty::TcSetAttr(fd, before);
        return ERROR_INVALID_PARAMETER;
    }
    if (line.bTransBreak != 0 && dossys::Ioctl(fd, TIOCSBRK, nullptr) != 0)
        return ERROR_GEN_FAILURE;
    return NO_ERROR;
}

APIRET TtyDevice::SetBitRate(ULONG ulRate, BYTE bFraction)
{
    if (ulRate == 0)
        return ERROR_INVALID_PARAMETER;
    unsigned long ulOld = 0;
    if (dosbaud::GetRate(fd, &ulOld) != 0 || dosbaud::SetRate(fd, ulRate) != 0)
        return ERROR_GEN_FAILURE;
    // A UART driver takes the nearest rate its divisor gives, or falls back to another one
    // without a word; a rate more than 2 % off is not the one asked for.
    unsigned long ulNow = 0;
    if (dosbaud::GetRate(fd, &ulNow) != 0)
        return ERROR_GEN_FAILURE;
    const unsigned long ulDiff = ulNow > ulRate ? ulNow - ulRate : ulRate - ulNow;
    if (ulDiff * 50 > ulRate) {
        dosbaud::SetRate(fd, ulOld);
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(rateMutex_);
    bFraction_ = bFraction;
    return NO_ERROR;
}

APIRET TtyDevice::GetBitRates(BitRates& rates)
{
    unsigned long ulNow = 0;
    if (dosbaud::GetRate(fd, &ulNow) != 0)
        return ERROR_GEN_FAILURE;
    const unsigned long ulClock = sysfsDir_.empty() ? 0 : ReadSysfsNumber(sysfsDir_ + "/uartclk");
    rates.ulCurrent = ULONG(ulNow);
    {
        std::lock_guard lock(rateMutex_);
        rates.bFraction = bFraction_;
    }
    rates.ulLowest = LOWEST_RATE;
    rates.ulHighest = ULONG(dosbaud::MaxRate(fd, ulClock));
    if (const auto reported = dos::Extensions().reportedMaxRate)
        if (const ULONG ulMax = reported())
            rates.ulHighest = ulMax;
    return NO_ERROR;
}

APIRET TtyDevice::SetBreak(bool fOn)
{
    // The break's own flushes follow it anyway; what a held line cannot send is discarded first.
    if (fOn)
        dostty::DrainOrDiscardOutput(fd, BREAK_DRAIN_MS);
    return dossys::Ioctl(fd, fOn ? TIOCSBRK : TIOCCBRK, nullptr) == 0 ? NO_ERROR
                                                                      : ERROR_GEN_FAILURE;
}

APIRET TtyDevice::GetModemInput(BYTE& bStatus)
{
    int lines = 0;
    if (dossys::Ioctl(fd, TIOCMGET, &lines) != 0)
        return errno == ENOTTY || errno == EINVAL ? ERROR_BAD_COMMAND : ERROR_GEN_FAILURE;
    bStatus = BYTE(((lines & TIOCM_CTS) ? CTS_ON : 0) | ((lines & TIOCM_DSR) ? DSR_ON : 0)
        | ((lines & TIOCM_RI) ? RI_ON : 0) | ((lines & TIOCM_CD) ? DCD_ON : 0));
    return NO_ERROR;
}

// The device control block a freshly opened port reports: DTR and RTS on, no handshake,
// time-outs of 60 s with normal reads, XON/XOFF as the tty has them.
DCBINFO InitialDcb(const termios& t)
{
    DCBINFO dcb {};
    dcb.usWriteTimeout = 5999;
    dcb.usReadTimeout = 5999;
    dcb.fbCtlHndShake = MODE_DTR_CONTROL;
    dcb.fbFlowReplace = MODE_RTS_CONTROL;
    dcb.fbTimeout = MODE_READ_TIMEOUT;
    dcb.bXONChar = BYTE(t.c_cc[VSTART]);
    dcb.bXOFFChar = BYTE(t.c_cc[VSTOP]);
    return dcb;
}

} // namespace

Ref MakeTty(int fd, int wakeFd, int settingsFd, int iClaim, std::string sysfsDir, const termios& t)
{
    return std::make_shared<TtyDevice>(
        fd, wakeFd, settingsFd, iClaim, std::move(sysfsDir), InitialDcb(t));
}

} // namespace dosdev
