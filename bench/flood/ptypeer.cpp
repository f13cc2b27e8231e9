/*
 * Plays the far end of a serial line on a pty master. A listener thread drains what the slave's
 * side writes and, in packet mode, turns flush notices into a count that waitForBreakEnd waits on
 * under the mutex. Writing happens on the caller's thread, either in one go or against a timetable
 * counted from the start.
 */
#include "bench/flood/ptypeer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

PtyPeer::PtyPeer(bool fPacketMode)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return;
    int packet = fPacketMode ? 1 : 0;
    const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    if (!name || ioctl(master, TIOCPKT, &packet) != 0) {
        close(master);
        return;
    }
    // The members are set only after every step has worked, so ok() is never true for a
    // half-prepared pair.
    m_slavePath = name;
    m_master = master;
    m_packetMode = fPacketMode;
}

PtyPeer::~PtyPeer()
{
    if (m_listener.joinable()) {
        // The listener sleeps in poll without a time limit; adding to the event counter makes
        // m_stopFd readable and wakes it.
        const uint64_t one = 1;
        if (write(m_stopFd, &one, sizeof one) == sizeof one)
            m_listener.join();
        else
            m_listener.detach();
    }
    if (m_stopFd >= 0)
        close(m_stopFd);
    if (m_master >= 0)
        close(m_master);
}

int PtyPeer::openRawSlave() const
{
    const int fd = open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio {};
    if (fd < 0 || tcgetattr(fd, &tio) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

void PtyPeer::startListening()
{
    // Created before the thread, which polls it from its first pass on.
    m_stopFd = eventfd(0, EFD_CLOEXEC);
    m_listener = std::thread([this] { listen(); });
}

void PtyPeer::listen()
{
    char buffer[4096];
    for (;;) {
        pollfd pfds[2] = { { m_master, POLLIN, 0 }, { m_stopFd, POLLIN, 0 } };
        if (poll(pfds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked ahead of the data, so a slave that keeps writing cannot delay the stop.
        if (pfds[1].revents)
            return;
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // EIO: the slave has no opener any more
        // In packet mode each read begins with a status byte: TIOCPKT_DATA ahead of ordinary data,
        // otherwise a set of flags. Without packet mode the byte is plain data and is discarded
        // with the rest.
        const auto status = static_cast<unsigned char>(buffer[0]);
        if (!m_packetMode || status == TIOCPKT_DATA)
            continue;
        std::lock_guard lock(m_mutex);
        // The output flag is tested first, so one status byte carrying both flags counts as a
        // finished break. An input flush with no output flush before it is ignored.
        if (status & TIOCPKT_FLUSHWRITE)
            m_outputFlushed = true;
        if ((status & TIOCPKT_FLUSHREAD) && m_outputFlushed) {
            m_outputFlushed = false;
            ++m_breaksEnded;
            m_changed.notify_all();
        }
    }
}

bool PtyPeer::waitForBreakEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The count is never reset, so a break that ended before this call satisfies it at once.
    return m_changed.wait_for(lock, timeout, [this] { return m_breaksEnded > 0; });
}

namespace {

bool WriteChunk(int fd, const char* pb, size_t cb)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (cb > 0) {
        const ssize_t n = write(fd, pb, cb);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pb += n;
        cb -= size_t(n);
    }
    return true;
}

void SleepUntil(Clock::time_point t)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
    timespec ts { time_t(ns.count() / 1000000000), long(ns.count() % 1000000000) };
    // The deadline is absolute, so a sleep cut short by a signal is repeated with the same value
    // and does not grow longer. A time already past returns immediately. clock_nanosleep returns
    // its error code directly and does not set errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) { }
}

} // namespace

Clock::time_point PtyPeer::writeAll(std::string_view text, bool* pOk)
{
    const auto start = Clock::now();
    *pOk = WriteChunk(m_master, text.data(), text.size());
    return start;
}

Clock::time_point PtyPeer::writePaced(std::string_view text, size_t cbWrite, double bytesPerSecond,
    bool* pOk, const std::vector<size_t>* pMarks, const std::function<void(size_t)>& onMark)
{
    size_t iMark = 0;
    // The default slack of 50 us would stretch every sleep of a byte's 87 us.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    const auto start = Clock::now();
    *pOk = true;
    for (size_t off = 0; off < text.size() && *pOk; off += cbWrite) {
        // Due times come from the offset, not from the previous write, so delays do not add up. At
        // 11520 bytes per second in writes of 16, the second is due 1.39 ms after the start and
        // the third 2.78 ms. cbWrite must be above zero, or off never advances.
        const std::chrono::duration<double> due(double(off) / bytesPerSecond);
        SleepUntil(start + std::chrono::duration_cast<Clock::duration>(due));
        const size_t cb = std::min(cbWrite, text.size() - off);
        // iMark carries on from write to write, which is why the marks must ascend. With marks 0
        // and 5 and writes of 4 bytes, the first is announced before bytes 0 to 3 and the second
        // before bytes 4 to 7. A mark at or past the end of text is not announced.
        for (; pMarks && iMark < pMarks->size() && (*pMarks)[iMark] < off + cb; ++iMark)
            onMark(iMark);
        *pOk = WriteChunk(m_master, text.data() + off, cb);
    }
    return start;
}
