#include "platform/pm/internal/core/pmdisplay.h"

#include "platform/pm/internal/core/pmplatform.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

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

// A compositor listens on WAYLAND_DISPLAY, a socket name under XDG_RUNTIME_DIR or a path.
bool WaylandCompositorAnswers()
{
    // NOLINTBEGIN(concurrency-mt-unsafe): nothing changes the environment
    if (const char* socket = std::getenv("WAYLAND_SOCKET"); socket && *socket)
        return true; // handed over already connected
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // NOLINTEND(concurrency-mt-unsafe)
    std::string path = display && *display ? display : "wayland-0";
    if (path.front() != '/') {
        if (!runtime || !*runtime)
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = SysSocket(AF_UNIX, SOCK_STREAM);
    if (fd < 0)
        return false;
    const bool answers = SysConnect(fd, addr, socklen_t(sizeof addr)) == 0;
    SysClose(fd);
    return answers;
}

std::string Env(const char* name)
{
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing changes the environment
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

PlatformFacts PlatformFacts::FromSystem(std::function<bool()> xServer)
{
    PlatformFacts facts;
    facts.qpaPlatform = Env("QT_QPA_PLATFORM");
    facts.sessionType = Env("XDG_SESSION_TYPE");
    facts.waylandDisplay = !Env("WAYLAND_DISPLAY").empty();
    facts.waylandPlugin = WaylandPluginInstalled;
    facts.waylandCompositor = WaylandCompositorAnswers;
    facts.xServer = std::move(xServer);
    return facts;
}

DisplayProbe::DisplayProbe()
{
    // The X server is asked only when the choice comes to it, and only once.
    int x = -1;
    bool asked = false;
    const PlatformChoice choice = ChoosePlatform(PlatformFacts::FromSystem([&] {
        if (!asked) {
            x = ProbeXDisplay();
            asked = true;
        }
        return x >= 0 || x == kRemote;
    }));
    m_fd = x >= 0 ? x : -1;
    m_available = choice.available;
    m_platforms = choice.platforms;
    m_notice = choice.notice;
}

DisplayProbe::~DisplayProbe()
{
    if (m_fd >= 0)
        SysClose(m_fd);
}

} // namespace pm
