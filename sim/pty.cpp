/*
 * Manages the pty pair the station talks through, the link to its slave, and the break sign read
 * from packet mode. A descriptor of -1 means not open, so ClosePty can take a half-built pair from
 * OpenPty at any step. RemoveLink compares text, so it needs the same target string that MakeLink
 * was given.
 */
#include "sim/pty.h"

#include "sim/sys.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

std::string Failed(const char* call, const std::string& what)
{
    return std::string(call) + " " + what + ": " + std::strerror(errno);
}

termios RawMode(termios mode)
{
    cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

} // namespace

bool OpenPty(Pty& pty, std::string& error)
{
    // The pair is built in a local and moved to pty only when complete, so a failure leaves the
    // caller's pty as it was.
    Pty opened;
    opened.master = sys::Open("/dev/ptmx", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened.master < 0) {
        error = Failed("open", "/dev/ptmx");
        return false;
    }
    char name[PATH_MAX];
    int packet = 1;
    if (grantpt(opened.master) != 0 || unlockpt(opened.master) != 0
        || ptsname_r(opened.master, name, sizeof name) != 0) {
        // The message is built before ClosePty, because closing may change errno.
        error = Failed("unlockpt", "/dev/ptmx");
        ClosePty(opened);
        return false;
    }
    opened.slavePath = name;
    if (sys::Ioctl(opened.master, TIOCPKT, &packet) != 0) {
        error = Failed("ioctl TIOCPKT", opened.slavePath);
        ClosePty(opened);
        return false;
    }
    opened.slave = sys::Open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode {};
    if (opened.slave < 0 || tcgetattr(opened.slave, &mode) != 0) {
        error = Failed("open", opened.slavePath);
        ClosePty(opened);
        return false;
    }
    // Without raw mode the slave would echo every reply back to the station.
    mode = RawMode(mode);
    if (sys::Retry([&] { return tcsetattr(opened.slave, TCSANOW, &mode); }) != 0) {
        error = Failed("tcsetattr", opened.slavePath);
        ClosePty(opened);
        return false;
    }
    pty = std::move(opened);
    return true;
}

void ClosePty(Pty& pty)
{
    if (pty.slave >= 0)
        sys::Close(pty.slave);
    if (pty.master >= 0)
        sys::Close(pty.master);
    pty = Pty {};
}

bool MakeLink(const std::string& linkPath, const std::string& target, std::string& error)
{
    // lstat looks at the link itself, so a link whose target is gone still counts as a link and
    // gets replaced.
    struct stat existing { };
    if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        error = linkPath + " exists and is not a symbolic link; not replacing it";
        return false;
    }
    const std::string temporary = linkPath + ".new-" + std::to_string(getpid());
    // A leftover of the same name would make symlink fail with EEXIST.
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
        error = Failed("symlink", temporary);
        return false;
    }
    if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
        error = Failed("rename", linkPath);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void RemoveLink(const std::string& linkPath, const std::string& target)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(linkPath.c_str(), buffer, sizeof buffer);
    // readlink adds no terminating NUL, so length bounds the text; a missing path or a non-link
    // gives -1 and nothing is removed.
    if (length > 0 && std::string(buffer, size_t(length)) == target)
        unlink(linkPath.c_str());
}

bool BreakDetector::Status(unsigned char status)
{
    // The output flush is tested first and remembered across calls, so both bits in one status
    // byte complete a break at once, as does an input flush some packets later.
    if (status & TIOCPKT_FLUSHWRITE)
        outputFlushed_ = true;
    if ((status & TIOCPKT_FLUSHREAD) && outputFlushed_) {
        outputFlushed_ = false;
        return true;
    }
    return false;
}

} // namespace sim
