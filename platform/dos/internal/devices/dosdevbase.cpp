// The device base (waits, close) and the stream device for files and pipes.
#include "platform/dos/internal/devices/dosdevbase.h"

#include "platform/internal/dossys.h"

#include <cerrno>
#include <poll.h>
#include <sys/stat.h>

namespace dosdev {

Device::Device(int wakeFd, int settingsFd, ULONG type)
    : wakeFd_(wakeFd)
    , settingsFd_(settingsFd)
    , type_(type)
{
}

Device::~Device()
{
    dossys::Close(wakeFd_);
    dossys::Close(settingsFd_);
}

APIRET Device::GetDcb(DCBINFO&)
{
    return ERROR_BAD_COMMAND;
}

APIRET Device::SetDcb(const DCBINFO&)
{
    return ERROR_BAD_COMMAND;
}

APIRET Device::SetLineControl(const LineControl&)
{
    return ERROR_BAD_COMMAND;
}

APIRET Device::SetBitRate(ULONG, BYTE)
{
    return ERROR_BAD_COMMAND;
}

APIRET Device::GetBitRates(BitRates&)
{
    return ERROR_BAD_COMMAND;
}

APIRET Device::SetBreak(bool)
{
    return ERROR_BAD_COMMAND;
}

APIRET Device::Flush(bool)
{
    return ERROR_BAD_COMMAND;
}

APIRET Device::GetModemInput(BYTE&)
{
    return ERROR_BAD_COMMAND;
}

APIRET Device::TakeLostInput(ULONG& cbLost)
{
    cbLost = 0;
    return NO_ERROR;
}

APIRET Device::GetOutputQueue(ULONG&)
{
    return ERROR_BAD_COMMAND;
}

APIRET Device::Seek(long long, int, long long&)
{
    return ERROR_SEEK_ON_DEVICE;
}

APIRET Device::Sync()
{
    return ERROR_BAD_COMMAND;
}

APIRET Device::QueryGone(bool&)
{
    return ERROR_BAD_COMMAND;
}

void Device::Close()
{
    // Closing the descriptor would not end a read that waits on it in another thread (and its
    // number would be taken by the next open at once), so the waiters are woken instead; the
    // descriptor is closed when the last of them lets go of the device.
    closed_ = true;
    // Nothing drains this eventfd, so one signal stays readable and ends every wait, however many
    // threads are polling. The flag is set first, so a woken thread already finds the device
    // closed.
    dossys::SignalEventFd(wakeFd_);
}

Device::Wait Device::WaitFor(int fd, short events, int msTimeout, bool fWatchSettings) const
{
    if (closed_)
        return Wait::Closed;
    // All three entries are filled even when only two are polled: the third then keeps revents at
    // 0, and Outcome can look at it in either case.
    pollfd pfds[3] = { { fd, events, 0 }, { wakeFd_, POLLIN, 0 }, { settingsFd_, POLLIN, 0 } };
    return Outcome(dossys::Poll(pfds, fWatchSettings ? 3 : 2, msTimeout), pfds);
}

Device::Wait Device::WaitUntil(
    int fd, short events, std::chrono::steady_clock::time_point deadline, bool fWatchSettings) const
{
    if (closed_)
        return Wait::Closed;
    pollfd pfds[3] = { { fd, events, 0 }, { wakeFd_, POLLIN, 0 }, { settingsFd_, POLLIN, 0 } };
    return Outcome(dossys::PollUntil(pfds, fWatchSettings ? 3 : 2, deadline), pfds);
}

// Ranks what one poll may report together: a close wins over changed settings, and those win over
// a ready descriptor. Nothing is lost by that order, since poll consumes no data and the next wait
// finds the descriptor still ready.
Device::Wait Device::Outcome(int n, const pollfd* pfds) const
{
    if (n < 0)
        return Wait::Failed;
    if (closed_ || (pfds[1].revents & POLLIN))
        return Wait::Closed;
    if (pfds[2].revents & POLLIN) {
        // Resets the eventfd, or the next watching wait would return Settings at once. Several
        // changes made before this point arrive as a single wake-up.
        dossys::DrainEventFd(settingsFd_);
        return Wait::Settings;
    }
    return n == 0 ? Wait::TimedOut : Wait::Ready;
}

void Device::SettingsChanged() const
{
    dossys::SignalEventFd(settingsFd_);
}

namespace {

// Tries the system call first and waits only on EAGAIN, so a descriptor with data or room costs no
// poll. Waits have no time limit and do not watch the settings, which leaves readiness, a close or
// a failed poll to end them.
class StreamDevice final : public Device {
public:
    StreamDevice(int fd, int wakeFd, int settingsFd, ULONG type)
        : Device(wakeFd, settingsFd, type)
        , fd_(fd)
    {
    }
    ~StreamDevice() override { dossys::Close(fd_); }

    APIRET Read(BYTE* pb, ULONG cb, PULONG pcbActual) override
    {
        for (;;) {
            long n = dossys::Read(fd_, pb, cb);
            if (n >= 0) {
                *pcbActual = ULONG(n);
                return NO_ERROR;
            }
            if (errno != EAGAIN)
                return ERROR_READ_FAULT;
            // Ready only means that another try is worthwhile: a second reader may have taken the
            // bytes in between, and the loop then waits again. A hang-up also counts as ready, and
            // the next read tells what happened.
            switch (WaitFor(fd_, POLLIN, -1)) {
            case Wait::Closed:
                return ERROR_INVALID_HANDLE;
            case Wait::Failed:
                return ERROR_READ_FAULT;
            default:
                break;
            }
        }
    }

    APIRET Write(const BYTE* pb, ULONG cb, PULONG pcbActual) override
    {
        // Counts what the descriptor has accepted over several partial writes. With cb 10 and a
        // first write of 6, the next one offers 4 bytes from pb + 6, and a failure there leaves
        // *pcbActual at 6.
        ULONG cbDone = 0;
        while (cbDone < cb) {
            // Checked before each piece, as a descriptor that keeps accepting data would never
            // reach WaitFor and notice the close there.
            if (Closed())
                return ERROR_INVALID_HANDLE;
            long n = dossys::Write(fd_, pb + cbDone, cb - cbDone);
            if (n > 0) {
                cbDone += ULONG(n);
                *pcbActual = cbDone;
                continue;
            }
            if (n < 0 && errno != EAGAIN)
                return errno == EPIPE                    ? ERROR_BROKEN_PIPE
                    : errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL
                                                         : ERROR_WRITE_FAULT;
            switch (WaitFor(fd_, POLLOUT, -1)) {
            case Wait::Closed:
                return ERROR_INVALID_HANDLE;
            case Wait::Failed:
            case Wait::TimedOut:
                return ERROR_WRITE_FAULT;
            default:
                break;
            }
        }
        return NO_ERROR;
    }

    APIRET Seek(long long llOffset, int whence, long long& llNew) override
    {
        if (Type() != HANDTYPE_FILE)
            return ERROR_SEEK_ON_DEVICE;
        // The kernel refuses a position before the start with EINVAL, for example an offset of -5
        // from the file's beginning, and leaves the old position in place.
        llNew = dossys::Lseek(fd_, llOffset, whence);
        if (llNew < 0)
            return errno == EINVAL ? ERROR_NEGATIVE_SEEK : ERROR_SEEK_ON_DEVICE;
        return NO_ERROR;
    }

    APIRET Sync() override
    {
        // A device or pipe has nothing to write out.
        if (dossys::Fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
            return errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
        return NO_ERROR;
    }

    APIRET QueryGone(bool& fGone) override
    {
        struct stat st { };
        if (dossys::Fstat(fd_, &st) != 0)
            return ERROR_INVALID_HANDLE;
        // A regular file with no links left has been deleted but stays usable through fd_; other
        // kinds of descriptor are never reported as gone.
        fGone = S_ISREG(st.st_mode) && st.st_nlink == 0;
        return NO_ERROR;
    }

private:
    const int fd_;
};

} // namespace

Ref MakeStream(int fd, int wakeFd, int settingsFd, ULONG type)
{
    return std::make_shared<StreamDevice>(fd, wakeFd, settingsFd, type);
}

} // namespace dosdev
