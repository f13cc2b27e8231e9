#include "platform/pm/pmdisplay.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

void SysClose(int fd)
{
    const int saved = errno;
    ::close(fd); // no retry on EINTR: the descriptor is gone either way on Linux
    errno = saved;
}

// Tries the X server's local socket, first in the abstract namespace where current servers
// listen, then as a file.
bool LocalXServerAnswers(const std::string& number)
{
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (bool abstract : { true, false }) {
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        if (path.size() + offset >= sizeof addr.sun_path)
            return false;
        std::memcpy(addr.sun_path + offset, path.data(), path.size());
        const socklen_t len = socklen_t(
            offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        const int fd = SysSocket(AF_UNIX, SOCK_STREAM);
        if (fd < 0)
            return false;
        const bool ok = SysConnect(fd, addr, len) == 0;
        SysClose(fd);
        if (ok)
            return true;
    }
    return false;
}

bool XDisplayAvailable()
{
    const char* env = std::getenv("DISPLAY");
    if (!env || !*env)
        return false;
    const std::string_view display(env);
    const size_t colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    // A remote display (ssh forwarding, host:N) is left to Qt to judge.
    if (!host.empty() && host != "unix" && host != "localhost")
        return true;
    return LocalXServerAnswers(std::string(number));
}

bool WaylandSession()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return wayland && *wayland && session && std::string_view(session) == "wayland";
}

} // namespace

bool DisplayAvailable()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform)
        return XDisplayAvailable() || WaylandSession();
    // "xcb", or a list of platforms to try that starts with it.
    if (std::string_view(platform).substr(0, 3) == "xcb")
        return XDisplayAvailable();
    return true;
}

} // namespace pm
