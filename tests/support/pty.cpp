// termios2 is used to see any bit rate; <asm/termbits.h> cannot sit beside <termios.h>, so this
// file uses neither <termios.h> nor anything that includes it.
#include "support/pty.h"

#include <gtest/gtest.h>

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

PtyPair::PtyPair()
{
    // O_CLOEXEC keeps the master out of programs the test spawns; a copy held there would keep the
    // slave from seeing the hang-up when this one is closed.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return;
    }
    char achName[128] = {};
    if (::ptsname_r(m_master, achName, sizeof achName) != 0) {
        ADD_FAILURE() << "ptsname_r: " << std::strerror(errno);
        return;
    }
    m_slavePath = achName;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    hangUp();
}

// The master is non-blocking, so a write may take only part of the bytes, and done marks where the
// next one starts. When the pty is full, poll waits up to 5 s for room before the test fails.
void PtyPair::send(std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd { m_master, POLLOUT, 0 };
            if (::poll(&pfd, 1, 5000) == 0) {
                ADD_FAILURE() << "the pty takes no more bytes";
                return;
            }
        } else {
            ADD_FAILURE() << "write to pty master: " << std::strerror(errno);
            return;
        }
    }
}

// Adds at most cbMax data bytes to m_pending. True also when only a status byte came, so callers
// must check their own condition again and not take true for new data.
bool PtyPair::readOnce(std::chrono::milliseconds wait, size_t cbMax)
{
    for (;;) {
        pollfd pfd { m_master, POLLIN, 0 };
        const int n = ::poll(&pfd, 1, int(wait.count()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // One byte more than the 4096 that callers ask for at most, for the status byte of packet
        // mode.
        char ach[4096 + 1];
        // In packet mode every read begins with a status byte: 0 before data, else flushes.
        const size_t cbRead = std::min(sizeof ach, cbMax + (m_packets ? 1 : 0));
        const ssize_t cb = ::read(m_master, ach, cbRead);
        if (cb < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (cb <= 0)
            return false; // EIO: the slave is not open
        if (!m_packets) {
            m_pending.append(ach, size_t(cb));
        } else if (ach[0] == TIOCPKT_DATA) {
            m_pending.append(ach + 1, size_t(cb) - 1);
        } else {
            // A break is an output flush followed by an input flush. They may come in separate
            // reads, so m_outputFlushed carries the first over; a status byte with both flags
            // counts as one break, and an input flush alone counts as none.
            if (ach[0] & TIOCPKT_FLUSHWRITE)
                m_outputFlushed = true;
            if ((ach[0] & TIOCPKT_FLUSHREAD) && m_outputFlushed) {
                m_outputFlushed = false;
                ++m_breaks;
            }
        }
        return true;
    }
}

// Each read asks only for what is still missing: with count 10 and 4 bytes pending, at most 6, so
// later bytes stay in the kernel. The quiet time starts anew with every read, so a slow but steady
// sender is not cut off.
std::string PtyPair::receive(size_t count, std::chrono::milliseconds quiet)
{
    while (m_pending.size() < count
        && readOnce(quiet, std::min<size_t>(4096, count - m_pending.size())))
        ;
    // Shorter than count when the quiet time ran out; substr and erase accept that.
    std::string got = m_pending.substr(0, count);
    m_pending.erase(0, got.size());
    return got;
}

void PtyPair::watchBreaks()
{
    int fOn = 1;
    if (::ioctl(m_master, TIOCPKT, &fOn) != 0)
        ADD_FAILURE() << "TIOCPKT on the pty master: " << std::strerror(errno);
    // Must change together with the kernel's mode, since readOnce drops the first byte of each
    // read once this is set.
    m_packets = true;
}

// The deadline is fixed at the start, so data that keeps arriving does not extend it. m_breaks is
// never reset: to wait for one more break after 2 have been seen, pass 3.
int PtyPair::waitForBreaks(int count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_breaks < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readOnce(left, 4096))
            break;
    }
    return m_breaks;
}

void PtyPair::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    // Makes a second call, such as the destructor's after an explicit hangUp, leave alone a
    // descriptor number that may by then belong to something else.
    m_master = -1;
}

PtyLine PtyPair::line() const
{
    termios2 t {};
    if (::ioctl(m_master, TCGETS2, &t) != 0)
        ADD_FAILURE() << "TCGETS2 on the pty master: " << std::strerror(errno);
    // The size field is bits 4 and 5 of c_cflag, so the shift gives an index from 0 to 3: CS8 is
    // 0x30, index 3, 8 data bits.
    static constexpr int bits[] = { 5, 6, 7, 8 };
    return { t.c_ospeed, bits[(t.c_cflag & CSIZE) >> 4], (t.c_cflag & PARENB) != 0,
        (t.c_cflag & CSTOPB) != 0, (t.c_cflag & CRTSCTS) != 0 };
}

int ExclusiveFlag(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int fExcl = -1;
    if (fd >= 0 && ::ioctl(fd, TIOCGEXCL, &fExcl) != 0)
        fExcl = -1;
    if (fd >= 0)
        ::close(fd);
    return fExcl;
}

DeviceLink::DeviceLink()
{
    // A writable array, because mkdtemp puts the chosen name in place of the X's.
    char achTemplate[] = "/tmp/pelmar-dev-XXXXXX";
    if (!::mkdtemp(achTemplate)) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        return;
    }
    m_dir = achTemplate;
    m_link = m_dir + "/ttyLINK";
}

DeviceLink::~DeviceLink()
{
    ::unlink(m_link.c_str());
    ::rmdir(m_dir.c_str());
}

void DeviceLink::pointTo(const std::string& target)
{
    ::unlink(m_link.c_str());
    // symlink fails if the name exists, hence the unlink first; on the first call that finds
    // nothing, and its result is ignored.
    if (::symlink(target.c_str(), m_link.c_str()) != 0)
        ADD_FAILURE() << "symlink: " << std::strerror(errno);
}

} // namespace testsupport
