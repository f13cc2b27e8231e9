// The read and write rules of a serial port, over poll(2) on its descriptor and on the handle's
// eventfds, so that a close in another thread ends a wait at once.
#include "platform/dos/internal/devices/dosserial.h"

#include "platform/internal/dosframe.h"
#include "platform/internal/dossys.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>

namespace dosdev {

namespace {

using Clock = std::chrono::steady_clock;

// A read that hands over all there was, less than asked, at less than this rate since the read
// before it returned, is part of a trickle: a line that delivers bytes one or a few at a time
// (a UART, a paced line). A flood comes faster, even while the reader is catching up with it.
constexpr long long TRICKLE_BYTES_PER_SECOND = 1024LL * 1024;
// After a trickle, a wait-for-something read lets the line's bytes gather until the screen can
// take its next frame, so that a trickle is handed over once per frame rather than byte by byte:
// every piece costs the reader's wake-up, the window thread's and a frame, and text handed over
// sooner would wait for that frame all the same. The next frame is due a period after the last
// one presented, which comes a little after the text handed over for it; a window that keeps
// presenting for other reasons cannot hold a trickle back for more than this many periods.
constexpr int GATHER_PERIODS_MAX = 2;
constexpr long long QUIET_MAX_US = 1000LL * 1000 * 1000 * 1000; // 11.6 days

int MsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

} // namespace

SerialDevice::SerialDevice(int fdIn, int wakeFd, int settingsFd, ULONG type, const DCBINFO& dcb)
    : Device(wakeFd, settingsFd, type)
    , fd(fdIn)
    , dcb_(dcb)
{
}

SerialDevice::~SerialDevice()
{
    dossys::Close(fd);
}

void SerialDevice::StoreDcb(const DCBINFO& dcb)
{
    {
        std::lock_guard lock(mutex_);
        dcb_ = dcb;
    }
    // A read that is already waiting goes on under the new time-out and mode.
    SettingsChanged();
}

DCBINFO SerialDevice::StoredDcb()
{
    std::lock_guard lock(mutex_);
    return dcb_;
}

APIRET SerialDevice::GetDcb(DCBINFO& dcb)
{
    dcb = StoredDcb();
    return NO_ERROR;
}

APIRET SerialDevice::Flush(bool fInput)
{
    if (!fInput)
        return FlushOutput() ? NO_ERROR : ERROR_GEN_FAILURE;
    // What the receive queue holds came before the flush too.
    std::lock_guard lock(rxMutex_);
    iRxFirst_ = iRxEnd_ = 0;
    return FlushInput() ? NO_ERROR : ERROR_GEN_FAILURE;
}

APIRET SerialDevice::GetOutputQueue(ULONG& cbQueued)
{
    int cb = 0;
    if (dossys::Ioctl(fd, TIOCOUTQ, &cb) != 0)
        return ERROR_BAD_COMMAND;
    cbQueued = ULONG(std::clamp(cb, 0, 0xFFFF));
    return NO_ERROR;
}

size_t SerialDevice::Dequeue(BYTE* pb, size_t cb)
{
    const size_t n = std::min(cb, iRxEnd_ - iRxFirst_);
    std::memcpy(pb, abRx_.data() + iRxFirst_, n);
    iRxFirst_ += n;
    return n;
}

// Takes up to cb bytes from the receive queue, refilled with one read of the device when it
// runs empty: a caller that asks for a few hundred bytes at a time costs one system call per
// queueful, not one per request. Returns the count handed over when there is one; otherwise what
// the read returned (0 for a hang-up, -1 with errno set).
long SerialDevice::Receive(BYTE* pb, size_t cb)
{
    std::lock_guard lock(rxMutex_);
    const size_t cbQueued = Dequeue(pb, cb);
    if (cbQueued == cb)
        return long(cb);
    long n;
    if (cb - cbQueued >= abRx_.size()) {
        n = Fill(pb + cbQueued, cb - cbQueued);
        if (n > 0)
            return long(cbQueued) + n;
    } else {
        n = Fill(abRx_.data(), abRx_.size());
        if (n > 0) {
            iRxFirst_ = 0;
            iRxEnd_ = size_t(n);
            return long(cbQueued + Dequeue(pb + cbQueued, cb - cbQueued));
        }
    }
    return cbQueued > 0 ? long(cbQueued) : n;
}

// A read returns having handed over cbShort bytes, all there were (0: as many as asked).
void SerialDevice::NoteReturn(ULONG cbShort)
{
    const auto now = Clock::now();
    std::lock_guard lock(rxMutex_);
    // The first read counts from the clock's start, the boot: after months the product would
    // overflow. Any read after a quiet of QUIET_MAX_US is a trickle all the same.
    const long long us = std::min<long long>(
        std::chrono::duration_cast<std::chrono::microseconds>(now - tReturned_).count(),
        QUIET_MAX_US);
    if (cbShort > 0 && cbShort * 1000000LL < TRICKLE_BYTES_PER_SECOND * us)
        tTrickle_ = now;
    tReturned_ = now;
}

// Lets a trickle gather until the next frame; a line quiet for a frame since the last trickle
// goes on at once, so that the first byte after a quiet is handed over as it comes. A close, new
// settings or a hang-up end the wait early.
SerialDevice::Wait SerialDevice::GatherAfterTrickle()
{
    Clock::time_point tTrickle;
    {
        std::lock_guard lock(rxMutex_);
        tTrickle = tTrickle_;
    }
    const auto period = dosframe::Period();
    if (Clock::now() - tTrickle >= period)
        return Wait::TimedOut;
    const auto latest = tTrickle + GATHER_PERIODS_MAX * period;
    for (;;) {
        // A frame presented while the read waits (the one with the last trickle) moves the next
        // one on.
        const auto deadline = std::min(dosframe::NextFrame(tTrickle), latest);
        if (Clock::now() >= deadline)
            return Wait::TimedOut;
        const Wait wait = WaitUntil(fd, 0, deadline, true);
        if (wait != Wait::TimedOut)
            return wait;
    }
}

// A read of 0 bytes after poll reported the device readable means the line has hung up
// (measured: once the peer of a pty has gone every read returns 0 at once), so it is an error
// here and a reader loop cannot spin on it. The settings are taken afresh after every wait: a
// read that began before the port was configured follows the configuration.
APIRET SerialDevice::Read(BYTE* pb, ULONG cb, PULONG pcbActual)
{
    ULONG cbDone = 0;
    bool fGathered = false;
    auto lastProgress = Clock::now();
    for (;;) {
        if (Closed())
            return ERROR_INVALID_HANDLE;
        BYTE fbTimeout;
        USHORT usTimeout;
        {
            std::lock_guard lock(mutex_);
            fbTimeout = dcb_.fbTimeout;
            usTimeout = dcb_.usReadTimeout;
        }
        const ULONG mode = fbTimeout & MODE_NOWAIT_READ_TIMEOUT;
        // What a normal read took before the mode changed is all there was so far.
        if (cbDone > 0 && mode != MODE_READ_TIMEOUT) {
            NoteReturn(cbDone);
            return NO_ERROR;
        }
        if (mode == MODE_WAIT_READ_TIMEOUT && !fGathered) {
            fGathered = true;
            switch (GatherAfterTrickle()) {
            case Wait::Closed:
                return ERROR_INVALID_HANDLE;
            case Wait::Failed:
                return ERROR_READ_FAULT;
            case Wait::Settings:
                // The wake-up is used up: the new settings must be taken now, and under them
                // the gathering goes on to the same frame (a wake-up left over from settings
                // made before the read must not cut it short).
                fGathered = false;
                lastProgress = Clock::now();
                continue;
            default:
                lastProgress = Clock::now();
                break;
            }
        }
        long n = Receive(pb + cbDone, cb - cbDone);
        if (n > 0) {
            cbDone += ULONG(n);
            *pcbActual = cbDone;
            // Wait-for-something and no-wait reads return what is there; a normal read fills
            // the buffer unless the line stays quiet for the time-out.
            if (cbDone == cb || mode != MODE_READ_TIMEOUT) {
                NoteReturn(cbDone < cb ? cbDone : 0);
                return NO_ERROR;
            }
            lastProgress = Clock::now();
            continue;
        }
        if (n == 0 || errno != EAGAIN)
            return cbDone > 0 ? NO_ERROR : ERROR_READ_FAULT; // the error comes with the next read
        if (mode == MODE_NOWAIT_READ_TIMEOUT)
            return NO_ERROR;
        const auto deadline = lastProgress + std::chrono::milliseconds(TimeoutMs(usTimeout));
        switch (WaitFor(fd, InputEvents(), MsLeft(deadline), true)) {
        case Wait::Closed:
            return ERROR_INVALID_HANDLE;
        case Wait::Failed:
            return ERROR_READ_FAULT;
        case Wait::TimedOut:
            return NO_ERROR;
        case Wait::Settings:
        case Wait::Ready:
            break;
        }
    }
}

APIRET SerialDevice::SendAll(const BYTE* pb, size_t cb, size_t& cbSent)
{
    int msTimeout = -1;
    {
        std::lock_guard lock(mutex_);
        if (!(dcb_.fbTimeout & MODE_NO_WRITE_TIMEOUT))
            msTimeout = TimeoutMs(dcb_.usWriteTimeout);
    }
    cbSent = 0;
    while (cbSent < cb) {
        if (Closed())
            return ERROR_INVALID_HANDLE;
        long n = WriteRaw(pb + cbSent, cb - cbSent);
        if (n > 0) {
            cbSent += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN)
            return errno == EPIPE ? ERROR_BROKEN_PIPE : ERROR_WRITE_FAULT;
        // The time-out counts from the last progress: a slow line that keeps taking bytes is
        // not cut off, one that stalls (CTS held off) is.
        switch (WaitFor(fd, POLLOUT, msTimeout)) {
        case Wait::Closed:
            return ERROR_INVALID_HANDLE;
        case Wait::Failed:
        case Wait::TimedOut:
            return ERROR_WRITE_FAULT;
        case Wait::Settings:
        case Wait::Ready:
            break;
        }
    }
    return NO_ERROR;
}

short SerialDevice::InputEvents()
{
    return POLLIN;
}

long SerialDevice::WriteRaw(const BYTE* pb, size_t cb)
{
    return dossys::Write(fd, pb, cb);
}

APIRET SerialDevice::Write(const BYTE* pb, ULONG cb, PULONG pcbActual)
{
    size_t cbSent = 0;
    const APIRET rc = SendAll(pb, cb, cbSent);
    *pcbActual = ULONG(cbSent);
    return rc;
}

} // namespace dosdev
