#include "platform/dos/internal/network/dosnetdev.h"

#include "platform/dos/internal/network/dossock.h"
#include "platform/internal/dosidle.h"
#include "platform/internal/dossys.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <poll.h>

namespace dosdev {

namespace {

using Clock = std::chrono::steady_clock;
using namespace dostelnet;

constexpr BYTE MODEM_LINES = 0xF0; // the line bits of RFC 2217's modem state, as the driver's
// The most an input flush reads away, and the longest it takes, so that a flood cannot hold the
// window thread.
constexpr size_t FLUSH_MAX = size_t(256) * 1024;
constexpr auto FLUSH_TIME = std::chrono::milliseconds(20);
// The most the negotiation reads between two turns of the window.
constexpr size_t NEGOTIATE_READ_MAX = size_t(256) * 1024;
// Data kept from the negotiation: a receive queue's worth, the newest.
constexpr size_t EARLY_MAX = 4096;
// Our own bytes that may wait for a server that does not read; beyond them it is given up.
// Beyond CONTROL_HIGH the server is not read until they go.
constexpr size_t CONTROL_MAX = size_t(64) * 1024;
constexpr size_t CONTROL_HIGH = size_t(16) * 1024;

// What a fresh network port reports: as a tty's, with extended buffering present and on.
DCBINFO InitialDcb()
{
    DCBINFO dcb {};
    dcb.usWriteTimeout = 5999;
    dcb.usReadTimeout = 5999;
    dcb.fbCtlHndShake = MODE_DTR_CONTROL;
    dcb.fbFlowReplace = MODE_RTS_CONTROL;
    dcb.fbTimeout = MODE_READ_TIMEOUT | 0x10 | 0x60 | 0x80;
    dcb.bXONChar = 0x11;
    dcb.bXOFFChar = 0x13;
    return dcb;
}

} // namespace

NetDevice::NetDevice(int fd, int wakeFd, int settingsFd, bool fTelnet)
    : SerialDevice(fd, wakeFd, settingsFd, HANDTYPE_DEVICE | HANDTYPE_NETWORK, InitialDcb())
    , fTelnet_(fTelnet)
{
}

APIRET NetDevice::Negotiate(Clock::time_point deadline)
{
    std::string greeting;
    {
        std::lock_guard lock(codecMutex_);
        greeting = codec_.Greeting();
    }
    if (APIRET rc = SendControl(greeting))
        return rc;
    // Data waits for the answers on binary too: sent before them, a CR would go out as CR NUL
    // to a server that may already take the stream as binary and pass the NUL on.
    BYTE ab[4096];
    for (;;) {
        bool fAccepted;
        {
            std::lock_guard lock(codecMutex_);
            fAccepted = codec_.ComPortAccepted();
            if (fAccepted && codec_.Settled())
                break;
            if (codec_.ComPortRefused())
                return ERROR_BAD_NET_RESP;
        }
        if (fGivenUp_)
            return ERROR_BROKEN_PIPE; // our answers could not go out
        const auto msLeft
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                  .count();
        const int ready = msLeft > 0 ? dosidle::Wait(fd, POLLIN, int(msLeft)) : 0;
        if (ready < 0)
            return errno == EINTR ? ERROR_INTERRUPT : ERROR_GEN_FAILURE;
        if (ready == 0) {
            if (fAccepted)
                break; // a server that never answers on binary gets NVT line ends
            std::lock_guard lock(codecMutex_);
            // A raw TCP port says nothing, or sends its data as it is.
            return codec_.SawCommand() ? ERROR_BAD_NET_RESP : ERROR_NOT_TELNET;
        }
        // What is there is read before the next wait, which gives the window its turn: a
        // server that floods before it answers is read at the pace it sends.
        for (size_t cbRead = 0; cbRead < NEGOTIATE_READ_MAX;) {
            const long n = dossock::Recv(fd, ab, sizeof ab);
            if (n == 0)
                return ERROR_CONNECTION_CLOSED;
            if (n < 0) {
                if (errno == EAGAIN)
                    break;
                return errno == ECONNRESET ? ERROR_CONNECTION_RESET : ERROR_BROKEN_PIPE;
            }
            cbRead += size_t(n);
            KeepEarly(ab, Decode(ab, size_t(n)));
            std::lock_guard lock(codecMutex_);
            if (codec_.ComPortAccepted() || codec_.ComPortRefused())
                break;
        }
    }
    // The server reports every change of the modem lines from now on, and their state at once.
    return SendControl(Codec::Command(CPO_SET_MODEMSTATE_MASK, 0xFF));
}

void NetDevice::KeepEarly(const BYTE* pb, size_t cb)
{
    strEarly_.append(reinterpret_cast<const char*>(pb), cb);
    if (strEarly_.size() > EARLY_MAX) {
        const size_t cbDrop = strEarly_.size() - EARLY_MAX;
        strEarly_.erase(0, cbDrop); // at most a few kilobytes moved per recv
        const ULONG cbRoom = std::numeric_limits<ULONG>::max() - cbEarlyLost_;
        cbEarlyLost_ += cbDrop < cbRoom ? ULONG(cbDrop) : cbRoom;
    }
}

APIRET NetDevice::TakeLostInput(ULONG& cbLost)
{
    std::lock_guard lock(codecMutex_);
    cbLost = cbEarlyLost_;
    cbEarlyLost_ = 0;
    return NO_ERROR;
}

APIRET NetDevice::GetOutputQueue(ULONG& cbQueued)
{
    if (APIRET rc = SerialDevice::GetOutputQueue(cbQueued))
        return rc;
    cbQueued = ULONG(std::min<size_t>(cbQueued + ControlBacklog(), 0xFFFF));
    return NO_ERROR;
}

APIRET NetDevice::SendControl(const std::string& bytes)
{
    if (Closed())
        return ERROR_INVALID_HANDLE;
    {
        std::lock_guard lock(controlMutex_);
        if (iControl_ == control_.size())
            tControl_ = Clock::now();
        control_ += bytes;
    }
    PushControl(false);
    return fGivenUp_ ? ERROR_BROKEN_PIPE : NO_ERROR;
}

void NetDevice::PushControl(bool fWriter)
{
    // A writer that holds the lock sends the queue before its data.
    std::unique_lock writer(writeMutex_, std::defer_lock);
    const bool fSend = fWriter || writer.try_lock();
    std::lock_guard lock(controlMutex_);
    while (fSend && iControl_ < control_.size() && !fGivenUp_) {
        const long n = dossock::Send(fd, control_.data() + iControl_, control_.size() - iControl_);
        if (n > 0) {
            iControl_ += size_t(n);
            tControl_ = Clock::now();
            continue;
        }
        if (n < 0 && errno == EAGAIN)
            break;
        GiveUp();
    }
    if (iControl_ == control_.size() || fGivenUp_) {
        if (control_.capacity() > CONTROL_MAX)
            std::string().swap(control_);
        control_.clear();
        iControl_ = 0;
        return;
    }
    const DCBINFO dcb = StoredDcb();
    const bool fStalled = !(dcb.fbTimeout & MODE_NO_WRITE_TIMEOUT)
        && Clock::now() - tControl_ > std::chrono::milliseconds(TimeoutMs(dcb.usWriteTimeout));
    if (control_.size() - iControl_ > CONTROL_MAX || fStalled)
        GiveUp();
}

size_t NetDevice::ControlBacklog()
{
    std::lock_guard lock(controlMutex_);
    return control_.size() - iControl_;
}

void NetDevice::GiveUp()
{
    fGivenUp_ = true;
    dossock::Shutdown(fd);
}

size_t NetDevice::Decode(BYTE* pb, size_t cb)
{
    std::string replies;
    size_t cbData;
    {
        std::lock_guard lock(codecMutex_);
        cbData = codec_.Decode(pb, cb);
        replies.swap(codec_.Replies());
    }
    if (!replies.empty())
        SendControl(replies); // a failure shows in the next read or write
    return cbData;
}

long NetDevice::Fill(BYTE* pb, size_t cb)
{
    if (iEarly_ < strEarly_.size()) {
        const size_t n = std::min(cb, strEarly_.size() - iEarly_);
        std::memcpy(pb, strEarly_.data() + iEarly_, n);
        iEarly_ += n;
        if (iEarly_ == strEarly_.size()) {
            std::string().swap(strEarly_);
            iEarly_ = 0;
        }
        return long(n);
    }
    // Answers that found the socket full go out now, or the connection is given up. While
    // many wait, the server's next requests wait too: it is read at the pace it takes them.
    PushControl(false);
    if (fGivenUp_)
        return 0;
    if (ControlBacklog() > CONTROL_HIGH) {
        errno = EAGAIN; // the read waits for room (InputEvents)
        return -1;
    }
    const long n = dossock::Recv(fd, pb, cb);
    if (n <= 0 || !fTelnet_)
        return n;
    const size_t cbData = Decode(pb, size_t(n));
    if (cbData == 0) {
        errno = EAGAIN; // only commands came
        return -1;
    }
    return long(cbData);
}

short NetDevice::InputEvents()
{
    return ControlBacklog() > CONTROL_HIGH ? POLLOUT : POLLIN;
}

long NetDevice::WriteRaw(const BYTE* pb, size_t cb)
{
    return dossock::Send(fd, pb, cb);
}

APIRET NetDevice::Write(const BYTE* pb, ULONG cb, PULONG pcbActual)
{
    if (!fTelnet_)
        return SerialDevice::Write(pb, cb, pcbActual);
    std::string encoded;
    bool fBinary;
    {
        std::lock_guard lock(codecMutex_);
        encoded = codec_.Encode(pb, cb);
        fBinary = codec_.SendsBinary();
    }
    std::lock_guard lock(writeMutex_);
    // Our own bytes that still wait go out first, at the pace of the data.
    PushControl(true);
    std::string control;
    {
        std::lock_guard lockControl(controlMutex_);
        control = control_.substr(iControl_);
        control_.clear();
        iControl_ = 0;
    }
    encoded.insert(0, control);
    size_t cbSent = 0;
    const APIRET rc
        = SendAll(reinterpret_cast<const BYTE*>(encoded.data()), encoded.size(), cbSent);
    if (rc == NO_ERROR) {
        *pcbActual = cb;
        return NO_ERROR;
    }
    cbSent = cbSent > control.size() ? cbSent - control.size() : 0;
    // The caller's bytes whose encoding went out whole.
    ULONG cbDone = 0;
    for (size_t i = 0; cbDone < cb; ++cbDone) {
        const bool fDoubled = pb[cbDone] == 0xFF
            || (pb[cbDone] == 0x0D && !fBinary && !(cbDone + 1 < cb && pb[cbDone + 1] == 0x0A));
        const size_t cbByte = fDoubled ? 2 : 1;
        if (i + cbByte > cbSent)
            break;
        i += cbByte;
    }
    *pcbActual = cbDone;
    return rc;
}

APIRET NetDevice::SetDcb(const DCBINFO& dcb)
{
    if (fTelnet_) {
        const BYTE rtsMode = dcb.fbFlowReplace & MODE_TRANSMIT_TOGGLE;
        const bool fHandshake
            = (dcb.fbCtlHndShake & MODE_CTS_HANDSHAKE) || rtsMode == MODE_RTS_HANDSHAKE;
        const BYTE flow = fHandshake     ? CONTROL_HARDWARE
            : (dcb.fbFlowReplace & 0x03) ? CONTROL_XONXOFF
                                         : CONTROL_NO_FLOW;
        std::string commands = Codec::Command(CPO_SET_CONTROL, flow)
            + Codec::Command(
                CPO_SET_CONTROL, (dcb.fbCtlHndShake & 0x03) ? CONTROL_DTR_ON : CONTROL_DTR_OFF);
        // Under hardware flow control the server drives RTS itself.
        if (!fHandshake)
            commands
                += Codec::Command(CPO_SET_CONTROL, rtsMode != 0 ? CONTROL_RTS_ON : CONTROL_RTS_OFF);
        if (APIRET rc = SendControl(commands))
            return rc;
    }
    DCBINFO stored = dcb;
    // Bits 3-4 at 00 would say that the port has no extended buffering at all.
    if ((stored.fbTimeout & 0x18) == 0)
        stored.fbTimeout |= BYTE(StoredDcb().fbTimeout & 0x18);
    StoreDcb(stored);
    return NO_ERROR;
}

APIRET NetDevice::SetLineControl(const LineControl& line)
{
    if (line.bDataBits < 5 || line.bDataBits > 8 || line.bParity > 4 || line.bStopBits > 2)
        return ERROR_INVALID_PARAMETER;
    if (!fTelnet_)
        return NO_ERROR;
    // RFC 2217 counts parity from 1 (none) and gives one and a half stop bits the code 3.
    static constexpr BYTE STOPSIZES[] = { 1, 3, 2 };
    std::string commands = Codec::Command(CPO_SET_DATASIZE, line.bDataBits)
        + Codec::Command(CPO_SET_PARITY, BYTE(line.bParity + 1))
        + Codec::Command(CPO_SET_STOPSIZE, STOPSIZES[line.bStopBits]);
    if (line.bTransBreak != 0)
        commands += Codec::Command(CPO_SET_CONTROL, CONTROL_BREAK_ON);
    return SendControl(commands);
}

APIRET NetDevice::SetBitRate(ULONG ulRate, BYTE bFraction)
{
    if (ulRate == 0)
        return ERROR_INVALID_PARAMETER;
    if (fTelnet_) {
        const BYTE ab[4]
            = { BYTE(ulRate >> 24), BYTE(ulRate >> 16), BYTE(ulRate >> 8), BYTE(ulRate) };
        if (APIRET rc = SendControl(Codec::Command(CPO_SET_BAUDRATE, ab, sizeof ab)))
            return rc;
    }
    std::lock_guard lock(rateMutex_);
    ulRate_ = ulRate;
    bFraction_ = bFraction;
    return NO_ERROR;
}

APIRET NetDevice::GetBitRates(BitRates& rates)
{
    std::lock_guard lock(rateMutex_);
    rates = { ulRate_, bFraction_, 50, 0 };
    return NO_ERROR;
}

APIRET NetDevice::SetBreak(bool fOn)
{
    if (!fTelnet_)
        return ERROR_NOT_SUPPORTED;
    return SendControl(Codec::Command(CPO_SET_CONTROL, fOn ? CONTROL_BREAK_ON : CONTROL_BREAK_OFF));
}

APIRET NetDevice::GetModemInput(BYTE& bStatus)
{
    if (!fTelnet_)
        return ERROR_NOT_SUPPORTED;
    std::lock_guard lock(codecMutex_);
    if (!codec_.HasModemState())
        return ERROR_NOT_READY;
    bStatus = codec_.ModemState() & MODEM_LINES;
    return NO_ERROR;
}

bool NetDevice::FlushInput()
{
    std::string().swap(strEarly_);
    iEarly_ = 0;
    // Bounded by bytes of any kind and by time: a server that sends only commands, or floods,
    // keeps the socket readable for as long as it likes.
    const auto deadline = Clock::now() + FLUSH_TIME;
    BYTE ab[4096];
    for (size_t cbRead = 0; cbRead < FLUSH_MAX && Clock::now() < deadline && !fGivenUp_
         && ControlBacklog() <= CONTROL_HIGH;) {
        const long n = dossock::Recv(fd, ab, sizeof ab);
        if (n <= 0)
            break; // nothing more there; a hang-up or an error shows in the next read
        cbRead += size_t(n);
        if (fTelnet_)
            Decode(ab, size_t(n));
    }
    if (fTelnet_)
        SendControl(Codec::Command(CPO_PURGE_DATA, PURGE_RECEIVE));
    return true;
}

bool NetDevice::FlushOutput()
{
    if (fTelnet_)
        SendControl(Codec::Command(CPO_PURGE_DATA, PURGE_TRANSMIT));
    return true;
}

} // namespace dosdev
