#include "platform/pm/pmdisplay.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pm {

namespace {

int SysSocket(int domain, int type)
{
    return ::socket(domain, type | SOCK_CLOEXEC, 0);
}

int SysConnect(int fd, const sockaddr_un& addr, socklen_t len)
{
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len);
    while (rc < 0 && errno == EINTR);
    return rc;
}

ssize_t SysWrite(int fd, const void* p, size_t n)
{
    ssize_t rc;
    do
        rc = ::write(fd, p, n);
    while (rc < 0 && errno == EINTR);
    return rc;
}

ssize_t SysRead(int fd, void* p, size_t n)
{
    ssize_t rc;
    do
        rc = ::read(fd, p, n);
    while (rc < 0 && errno == EINTR);
    return rc;
}

int SysPoll(pollfd* fds, nfds_t n, int timeoutMs)
{
    int rc;
    do
        rc = ::poll(fds, n, timeoutMs);
    while (rc < 0 && errno == EINTR);
    return rc;
}

void SysClose(int fd)
{
    const int saved = errno;
    ::close(fd); // no retry on EINTR: the descriptor is gone either way on Linux
    errno = saved;
}

// A server that has just bound its socket may not serve yet, and a dead one may have left
// its socket behind: only an answer to the connection set-up counts. Any answer does, a
// refusal for want of authorisation too; Qt then does the real connecting.
constexpr int kAnswerTimeoutMs = 3000;

bool AnswersSetup(int fd)
{
    // Byte order 'l' (little-endian), protocol 11.0, no authorisation data.
    const unsigned char request[12] = { 'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    if (SysWrite(fd, request, sizeof request) != ssize_t(sizeof request))
        return false;
    pollfd pfd { fd, POLLIN, 0 };
    unsigned char status = 0;
    return SysPoll(&pfd, 1, kAnswerTimeoutMs) == 1 && SysRead(fd, &status, 1) == 1;
}

// Tries the X server's local socket, first in the abstract namespace where current servers
// listen, then as a file. Returns the connected socket, or -1.
int ConnectLocalXServer(const std::string& number)
{
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (bool abstract : { true, false }) {
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        if (path.size() + offset >= sizeof addr.sun_path)
            return -1;
        std::memcpy(addr.sun_path + offset, path.data(), path.size());
        const socklen_t len = socklen_t(
            offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        const int fd = SysSocket(AF_UNIX, SOCK_STREAM);
        if (fd < 0)
            return -1;
        if (SysConnect(fd, addr, len) == 0 && AnswersSetup(fd))
            return fd;
        SysClose(fd);
    }
    return -1;
}

constexpr int kRemote = -2;

// The open connection to the local X server, kRemote for a display Qt must judge, or -1.
int ProbeXDisplay()
{
    // Nothing in the process changes its environment, so reading it races with nothing.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    const char* env = std::getenv("DISPLAY");
    if (!env || !*env)
        return -1;
    const std::string_view display(env);
    const size_t colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return -1;
    const std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    // A remote display (ssh forwarding, host:N) is left to Qt to judge.
    if (!host.empty() && host != "unix" && host != "localhost")
        return kRemote;
    return ConnectLocalXServer(std::string(number));
}

bool WaylandSession()
{
    // NOLINTBEGIN(concurrency-mt-unsafe): nothing changes the environment
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // NOLINTEND(concurrency-mt-unsafe)
    return wayland && *wayland && session && std::string_view(session) == "wayland";
}

} // namespace

DisplayProbe::DisplayProbe()
{
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing changes the environment
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // "xcb", or a list of platforms to try that starts with it.
    const bool xcb = platform && std::string_view(platform).substr(0, 3) == "xcb";
    if (platform && *platform && !xcb) {
        m_available = true; // offscreen, wayland, vnc, ...: nothing to ask beforehand
        return;
    }
    const int x = ProbeXDisplay();
    m_fd = x >= 0 ? x : -1;
    m_available = x >= 0 || x == kRemote || (!xcb && WaylandSession());
}

DisplayProbe::~DisplayProbe()
{
    if (m_fd >= 0)
        SysClose(m_fd);
}

} // namespace pm
