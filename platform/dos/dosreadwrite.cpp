// DosRead and DosWrite: poll(2) on the descriptor and on the handle's wake-up eventfd, so that
// DosClose in another thread ends a wait at once.
#include "platform/dos/dosdevice.h"
#include "platform/dos/dostest.h"

#include "platform/dos/doshandle.h"
#include "platform/dos/dossys.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

// A read that hands over all there was, less than asked, at less than this rate since the read
// before it returned, is part of a trickle: a line that delivers bytes one or a few at a time
// (a UART, a paced line). A flood comes faster, even while the reader is catching up with it.
constexpr long long TRICKLE_BYTES_PER_SECOND = 1024 * 1024;
// After a trickle, a wait-for-something read first lets this much time pass before it looks at
// the device again, so that a trickle is handed over in pieces rather than byte by byte. Every
// piece costs the reader's wake-up, the window thread's and a frame on the screen; pieces two
// display frames apart cost a third less than one apart (measured at 115200 bit/s in 16-byte
// writes: 1.4 % of a core against 2.0 %), and no reader notices text two frames late. At the
// trickle's highest rate the device buffers about 32 KiB meanwhile; a tty holds 64 KiB.
constexpr auto TRICKLE_GATHER = std::chrono::milliseconds(33);
constexpr long long QUIET_MAX_US = 1000LL * 1000 * 1000 * 1000; // 11.6 days

std::mutex g_observerMutex;
std::function<void(HFILE, APIRET, ULONG)> g_readObserver;

enum class Wait { Ready, TimedOut, Closed, Settings, Failed };

// Waits until fd is ready for events (or reports a hang-up or an error), the handle is closed,
// its settings change (fWatchSettings), or msTimeout passes (negative: no limit).
Wait WaitFor(const doshandle::Handle& h, short events, int msTimeout, bool fWatchSettings = false)
{
    if (h.closed)
        return Wait::Closed;
    pollfd pfds[3] = { { h.fd, events, 0 }, { h.wakeFd, POLLIN, 0 }, { h.settingsFd, POLLIN, 0 } };
    int n = dossys::Poll(pfds, fWatchSettings ? 3 : 2, msTimeout);
    if (n < 0)
        return Wait::Failed;
    if (h.closed || (pfds[1].revents & POLLIN))
        return Wait::Closed;
    if (pfds[2].revents & POLLIN) {
        dossys::DrainEventFd(h.settingsFd);
        return Wait::Settings;
    }
    return n == 0 ? Wait::TimedOut : Wait::Ready;
}

int MsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// A driver time-out counts hundredths of a second, and 0 still means one of them.
int TimeoutMs(USHORT usHundredths)
{
    return (int(usHundredths) + 1) * 10;
}

APIRET ReadStream(const doshandle::Handle& h, BYTE* pb, ULONG cb, PULONG pcbActual)
{
    for (;;) {
        long n = dossys::Read(h.fd, pb, cb);
        if (n >= 0) {
            *pcbActual = ULONG(n);
            return NO_ERROR;
        }
        if (errno != EAGAIN)
            return ERROR_READ_FAULT;
        switch (WaitFor(h, POLLIN, -1)) {
        case Wait::Closed:
            return ERROR_INVALID_HANDLE;
        case Wait::Failed:
            return ERROR_READ_FAULT;
        default:
            break;
        }
    }
}

size_t Dequeue(doshandle::Handle& h, BYTE* pb, size_t cb)
{
    const size_t n = std::min(cb, h.iRxEnd - h.iRxFirst);
    std::memcpy(pb, h.abRx.data() + h.iRxFirst, n);
    h.iRxFirst += n;
    return n;
}

// Takes up to cb bytes from the tty's receive queue, refilled with one read of the device when
// it runs empty: a caller that asks for a few hundred bytes at a time costs one system call per
// queueful, not one per request. Returns the count handed over when there is one; otherwise what
// the read returned (0 for a hang-up, -1 with errno set).
long Receive(doshandle::Handle& h, BYTE* pb, size_t cb)
{
    std::lock_guard lock(h.rxMutex);
    const size_t cbQueued = Dequeue(h, pb, cb);
    if (cbQueued == cb)
        return long(cb);
    long n;
    if (cb - cbQueued >= h.abRx.size()) {
        n = dossys::Read(h.fd, pb + cbQueued, cb - cbQueued);
        if (n > 0)
            return long(cbQueued) + n;
    } else {
        n = dossys::Read(h.fd, h.abRx.data(), h.abRx.size());
        if (n > 0) {
            h.iRxFirst = 0;
            h.iRxEnd = size_t(n);
            return long(cbQueued + Dequeue(h, pb + cbQueued, cb - cbQueued));
        }
    }
    return cbQueued > 0 ? long(cbQueued) : n;
}

// A read returns having handed over cbShort bytes, all there were (0: as many as asked).
void NoteReturn(doshandle::Handle& h, ULONG cbShort)
{
    const auto now = Clock::now();
    std::lock_guard lock(h.rxMutex);
    // The first read counts from the clock's start, the boot: after months the product would
    // overflow. Any read after a quiet of QUIET_MAX_US is a trickle all the same.
    const long long us = std::min<long long>(
        std::chrono::duration_cast<std::chrono::microseconds>(now - h.tReturned).count(),
        QUIET_MAX_US);
    if (cbShort > 0 && cbShort * 1000000LL < TRICKLE_BYTES_PER_SECOND * us)
        h.tTrickle = now;
    h.tReturned = now;
}

// Lets the rest of the gathering time after a trickle pass; a close, new settings or a hang-up
// end it early.
Wait GatherAfterTrickle(doshandle::Handle& h)
{
    Clock::time_point tTrickle;
    {
        std::lock_guard lock(h.rxMutex);
        tTrickle = h.tTrickle;
    }
    const int msLeft = MsLeft(tTrickle + TRICKLE_GATHER);
    return msLeft > 0 ? WaitFor(h, 0, msLeft, true) : Wait::TimedOut;
}

// A tty read of 0 bytes after poll reported it readable means the line has hung up (measured:
// once the peer of a pty has gone every read returns 0 at once), so it is an error here and a
// reader loop cannot spin on it. The settings are taken afresh after every wait: a read that
// began before the port was configured follows the configuration.
APIRET ReadTty(doshandle::Handle& h, BYTE* pb, ULONG cb, PULONG pcbActual)
{
    ULONG cbDone = 0;
    bool fGathered = false;
    auto lastProgress = Clock::now();
    for (;;) {
        if (h.closed)
            return ERROR_INVALID_HANDLE;
        BYTE fbTimeout;
        USHORT usTimeout;
        {
            std::lock_guard lock(h.mutex);
            fbTimeout = h.dcb.fbTimeout;
            usTimeout = h.dcb.usReadTimeout;
        }
        const ULONG mode = fbTimeout & MODE_NOWAIT_READ_TIMEOUT;
        // What a normal read took before the mode changed is all there was so far.
        if (cbDone > 0 && mode != MODE_READ_TIMEOUT) {
            NoteReturn(h, cbDone);
            return NO_ERROR;
        }
        if (mode == MODE_WAIT_READ_TIMEOUT && !fGathered) {
            fGathered = true;
            switch (GatherAfterTrickle(h)) {
            case Wait::Closed:
                return ERROR_INVALID_HANDLE;
            case Wait::Failed:
                return ERROR_READ_FAULT;
            case Wait::Settings:
                // The wake-up is used up: the new settings must be taken now.
                lastProgress = Clock::now();
                continue;
            default:
                lastProgress = Clock::now();
                break;
            }
        }
        long n = Receive(h, pb + cbDone, cb - cbDone);
        if (n > 0) {
            cbDone += ULONG(n);
            *pcbActual = cbDone;
            // Wait-for-something and no-wait reads return what is there; a normal read fills
            // the buffer unless the line stays quiet for the time-out.
            if (cbDone == cb || mode != MODE_READ_TIMEOUT) {
                NoteReturn(h, cbDone < cb ? cbDone : 0);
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
        switch (WaitFor(h, POLLIN, MsLeft(deadline), true)) {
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

APIRET Read(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    *pcbActual = 0;
    doshandle::Ref h = doshandle::Find(hFile);
    if (!h)
        return ERROR_INVALID_HANDLE;
    if (cbRead == 0)
        return NO_ERROR;
    BYTE* pb = static_cast<BYTE*>(pBuffer);
    return h->isTty ? ReadTty(*h, pb, cbRead, pcbActual) : ReadStream(*h, pb, cbRead, pcbActual);
}

} // namespace

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    if (!pcbActual || (!pBuffer && cbRead))
        return ERROR_INVALID_PARAMETER;
    const APIRET rc = Read(hFile, pBuffer, cbRead, pcbActual);
    std::function<void(HFILE, APIRET, ULONG)> observer;
    {
        std::lock_guard lock(g_observerMutex);
        observer = g_readObserver;
    }
    if (observer)
        observer(hFile, rc, *pcbActual);
    return rc;
}

void DosTestSetReadObserver(std::function<void(HFILE, APIRET, ULONG)> observer)
{
    std::lock_guard lock(g_observerMutex);
    g_readObserver = std::move(observer);
}

APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual)
{
    if (!pcbActual || (!pBuffer && cbWrite))
        return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    doshandle::Ref h = doshandle::Find(hFile);
    if (!h)
        return ERROR_INVALID_HANDLE;

    int msTimeout = -1;
    if (h->isTty) {
        std::lock_guard lock(h->mutex);
        if (!(h->dcb.fbTimeout & MODE_NO_WRITE_TIMEOUT))
            msTimeout = TimeoutMs(h->dcb.usWriteTimeout);
    }
    const BYTE* pb = static_cast<const BYTE*>(pBuffer);
    ULONG cbDone = 0;
    while (cbDone < cbWrite) {
        if (h->closed)
            return ERROR_INVALID_HANDLE;
        long n = dossys::Write(h->fd, pb + cbDone, cbWrite - cbDone);
        if (n > 0) {
            cbDone += ULONG(n);
            *pcbActual = cbDone;
            continue;
        }
        if (n < 0 && errno != EAGAIN)
            return errno == EPIPE ? ERROR_BROKEN_PIPE
                : errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL
                                                    : ERROR_WRITE_FAULT;
        // The time-out counts from the last progress: a slow line that keeps taking bytes is
        // not cut off, one that stalls (CTS held off) is.
        switch (WaitFor(*h, POLLOUT, msTimeout)) {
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
