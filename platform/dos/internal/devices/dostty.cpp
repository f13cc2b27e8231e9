#include "platform/dos/internal/devices/dostty.h"

#include "platform/dos/internal/dosextend.h"
#include "platform/internal/dossys.h"

#include <cerrno>
#include <chrono>
#include <sys/ioctl.h>

namespace dostty {

namespace {

constexpr tcflag_t FORMAT_BITS = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
constexpr unsigned long DRAIN_POLL_MS = 5;

// Bytes written and not yet sent; 0 where the driver cannot tell (a pty).
unsigned long OutputQueued(int fd)
{
    if (const auto stuck = dos::Extensions().stuckOutput)
        if (unsigned long cb = stuck())
            return cb;
    int cb = 0;
    return dossys::Ioctl(fd, TIOCOUTQ, &cb) == 0 && cb > 0 ? (unsigned long)(cb) : 0;
}

} // namespace

int TcGetAttr(int fd, termios* pt)
{
    int rc;
    while ((rc = ::tcgetattr(fd, pt)) == -1 && errno == EINTR) { }
    return rc;
}

int TcSetAttr(int fd, const termios& t)
{
    int rc;
    while ((rc = ::tcsetattr(fd, TCSANOW, &t)) == -1 && errno == EINTR) { }
    return rc;
}

int TcFlush(int fd, int queue)
{
    int rc;
    while ((rc = ::tcflush(fd, queue)) == -1 && errno == EINTR) { }
    if (rc == 0 && (queue == TCOFLUSH || queue == TCIOFLUSH))
        if (const auto flushed = dos::Extensions().outputFlushed)
            flushed();
    return rc;
}

bool DrainOrDiscardOutput(int fd, int msMax)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msMax);
    while (OutputQueued(fd) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            TcFlush(fd, TCOFLUSH);
            return false;
        }
        dossys::SleepMs(DRAIN_POLL_MS);
    }
    return true;
}

void MakeRaw(termios& t)
{
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

bool SetLineControl(termios& t, BYTE bDataBits, BYTE bParity, BYTE bStopBits)
{
    static constexpr tcflag_t sizes[] = { CS5, CS6, CS7, CS8 };
    static constexpr tcflag_t parities[]
        = { 0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD, PARENB | CMSPAR };
    if (bDataBits < 5 || bDataBits > 8 || bParity > 4 || bStopBits > 2)
        return false;
    tcflag_t cflag = t.c_cflag & ~FORMAT_BITS;
    cflag |= sizes[bDataBits - 5] | parities[bParity];
    // With CSTOPB a UART sends one and a half stop bits for 5 data bits and two otherwise.
    if (bStopBits != 0)
        cflag |= CSTOPB;
    t.c_cflag = cflag;
    // Parity is generated on output; received bytes are passed on as they came, errors included,
    // as the log shows whatever arrives.
    t.c_iflag &= ~(INPCK | PARMRK | IGNPAR);
    return true;
}

bool SameLineControl(const termios& a, const termios& b)
{
    return (a.c_cflag & FORMAT_BITS) == (b.c_cflag & FORMAT_BITS);
}

void SetHardwareHandshake(termios& t, bool fOn)
{
    if (fOn)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~CRTSCTS;
}

bool HasHardwareHandshake(const termios& t)
{
    return (t.c_cflag & CRTSCTS) != 0;
}

} // namespace dostty
