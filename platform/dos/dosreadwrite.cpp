// DosRead and DosWrite: poll(2) on the descriptor and on the handle's wake-up eventfd, so that
// DosClose in another thread ends a wait at once.
#include "platform/dos/dosdevice.h"
#include "platform/dos/dostest.h"

#include "platform/dos/doshandle.h"
#include "platform/dos/dossys.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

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

// A tty read of 0 bytes after poll reported it readable means the line has hung up (measured:
// once the peer of a pty has gone every read returns 0 at once), so it is an error here and a
// reader loop cannot spin on it. The settings are taken afresh after every wait: a read that
// began before the port was configured follows the configuration.
APIRET ReadTty(doshandle::Handle& h, BYTE* pb, ULONG cb, PULONG pcbActual)
{
    ULONG cbDone = 0;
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
        long n = dossys::Read(h.fd, pb + cbDone, cb - cbDone);
        if (n > 0) {
            cbDone += ULONG(n);
            *pcbActual = cbDone;
            // Wait-for-something and no-wait reads return what is there; a normal read fills
            // the buffer unless the line stays quiet for the time-out.
            if (cbDone == cb || mode != MODE_READ_TIMEOUT)
                return NO_ERROR;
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
            return errno == EPIPE ? ERROR_BROKEN_PIPE : ERROR_WRITE_FAULT;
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
