// Opening a network port: the name, the resolver on a thread of its own (it cannot be given a
// time limit), and connecting without blocking, all within one bound.
#include "platform/dos/internal/network/dosnet.h"

#include "platform/dos/internal/network/dosnetdev.h"
#include "platform/dos/internal/network/dossock.h"
#include "platform/internal/dosidle.h"
#include "platform/internal/dossys.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace dosnet {

namespace {

using Clock = std::chrono::steady_clock;

// ParseName relies on this order, index 0 being the Telnet scheme, and StartsWithNoCase needs the
// entries in lower case.
constexpr const char* SCHEMES[] = { "rfc2217://", "tcp://" };

// Only psz is lowered, so pszPrefix must be lower case already. A name shorter than the prefix
// fails at its terminating NUL, before anything past it is read.
bool StartsWithNoCase(const char* psz, const char* pszPrefix)
{
    for (; *pszPrefix; ++psz, ++pszPrefix)
        if (std::tolower(UCHAR(*psz)) != *pszPrefix)
            return false;
    return true;
}

int MsLeft(Clock::time_point deadline)
{
    // The cast drops fractions, so 0.9 ms left counts as 0, and a passed deadline also gives 0,
    // never a negative wait.
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? int(ms) : 0;
}

// A resolution that the opener may stop waiting for: the thread finishes it alone and the
// last of the two lets go of it.
struct Resolution {
    // Guards rc and addrs. doneFd is set before the thread starts and closed by whichever side
    // drops the last reference, so a late thread still signals an open descriptor.
    std::mutex mutex;
    int rc = 0;
    std::vector<dossock::Address> addrs;
    int doneFd = -1;
    ~Resolution() { dossys::Close(doneFd); }
};

APIRET Resolve(const Name& name, Clock::time_point deadline, std::vector<dossock::Address>& addrs)
{
    auto resolution = std::make_shared<Resolution>();
    resolution->doneFd = dossys::EventFd();
    if (resolution->doneFd < 0)
        return ERROR_GEN_FAILURE;
    try {
        // Host and port are copied because the opener may time out and destroy name while the
        // thread is still resolving.
        std::thread([resolution, strHost = name.strHost, strPort = name.strPort] {
            std::vector<dossock::Address> found;
            const int rc = dossock::Resolve(strHost, strPort, found);
            std::lock_guard lock(resolution->mutex);
            resolution->rc = rc;
            resolution->addrs = std::move(found);
            // Signalled after both results are stored; an opener that wakes at once still waits
            // for the mutex before reading them.
            dossys::SignalEventFd(resolution->doneFd);
        }).detach();
    } catch (const std::system_error&) {
        return ERROR_GEN_FAILURE;
    }
    // The wait takes its time from the caller's deadline, so a slow lookup leaves less for
    // connecting.
    const int ready = dosidle::Wait(resolution->doneFd, POLLIN, MsLeft(deadline));
    if (ready < 0 && errno == EINTR)
        return ERROR_INTERRUPT;
    if (ready <= 0)
        return ERROR_NAME_SERVER_TIMEOUT;
    std::lock_guard lock(resolution->mutex);
    if (resolution->rc != 0)
        return dossock::IsUnknownHost(resolution->rc) ? ERROR_BAD_NETPATH : ERROR_INVALID_NAME;
    if (resolution->addrs.empty())
        return ERROR_BAD_NETPATH;
    addrs = std::move(resolution->addrs);
    return NO_ERROR;
}

APIRET ErrorOfConnect(int err)
{
    switch (err) {
    case ECONNREFUSED:
        return ERROR_CONNECTION_REFUSED;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return ERROR_HOST_UNREACHABLE;
    case ENETUNREACH:
    case ENETDOWN:
    case EADDRNOTAVAIL:
        return ERROR_NETWORK_UNREACHABLE;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Tries the addresses in the resolver's order. Returns 0 and the connected socket, or the
// error of the address that came furthest: a refusal says more than an unreachable host.
APIRET Connect(
    const std::vector<dossock::Address>& addrs, Clock::time_point deadline, int& fdConnected)
{
    // Stands when no address was tried because the time had already run out. Any noted error
    // replaces it, since rank starts below the lowest rank.
    APIRET rcBest = ERROR_TIMEOUT;
    int rank = -1;
    auto note = [&](APIRET rc) {
        // With a time-out (0), then an unreachable host (2), then an unreachable network (1), the
        // host error is returned. Equal ranks keep the earlier error.
        const int r = rc == ERROR_CONNECTION_REFUSED ? 3
            : rc == ERROR_TIMEOUT                    ? 0
            : rc == ERROR_HOST_UNREACHABLE           ? 2
                                                     : 1;
        if (r > rank) {
            rank = r;
            rcBest = rc;
        }
    };
    for (const dossock::Address& addr : addrs) {
        if (MsLeft(deadline) == 0)
            break;
        const int fd = dossock::TcpSocket(addr.family);
        if (fd < 0) {
            note(ErrorOfConnect(errno));
            continue;
        }
        // errno is saved at once, before a later call can change it.
        int err = dossock::Connect(fd, addr) == 0 ? 0 : errno;
        if (err == EINPROGRESS) {
            const int ready = dosidle::Wait(fd, POLLOUT, MsLeft(deadline));
            if (ready < 0 && errno == EINTR) {
                dossys::Close(fd);
                return ERROR_INTERRUPT; // the program ends: no other address is tried
            }
            // Becoming writable only means that the attempt has ended; the socket's pending error
            // tells whether it succeeded. No readiness within the time left counts as a time-out,
            // which also uses up the bound for the remaining addresses.
            err = ready > 0 ? dossock::PendingError(fd) : ready == 0 ? ETIMEDOUT : errno;
        }
        if (err == 0) {
            fdConnected = fd;
            return NO_ERROR;
        }
        dossys::Close(fd);
        note(ErrorOfConnect(err));
    }
    return rcBest;
}

} // namespace

bool IsNetworkName(const char* pszName)
{
    for (const char* pszScheme : SCHEMES)
        if (StartsWithNoCase(pszName, pszScheme))
            return true;
    return false;
}

bool ParseName(const char* pszName, Name& name)
{
    const bool fTelnet = StartsWithNoCase(pszName, SCHEMES[0]);
    if (!fTelnet && !StartsWithNoCase(pszName, SCHEMES[1]))
        return false;
    const std::string rest = pszName + std::strlen(SCHEMES[fTelnet ? 0 : 1]);
    std::string strHost;
    size_t iColon;
    if (!rest.empty() && rest[0] == '[') {
        const size_t iClose = rest.find(']');
        // The bracket must be followed directly by the port's colon. In "[::1]:23" iClose is 4,
        // the host becomes "::1" and iColon is 5.
        if (iClose == std::string::npos || iClose + 1 >= rest.size() || rest[iClose + 1] != ':')
            return false;
        strHost = rest.substr(1, iClose - 1);
        if (strHost.find(':') == std::string::npos)
            return false; // brackets are for IPv6 addresses only
        iColon = iClose + 1;
    } else {
        // The first colon ends the host, so an IPv6 address without brackets fails: "::1:23"
        // leaves an empty host, and "fe80::1" leaves the port ":1", which is not all digits.
        iColon = rest.find(':');
        if (iColon == std::string::npos)
            return false;
        strHost = rest.substr(0, iColon);
        if (strHost.find_first_of("[]") != std::string::npos)
            return false;
    }
    if (strHost.empty())
        return false;
    for (char ch : strHost)
        if (std::isspace(UCHAR(ch)) || ch == '/' || ch == '@')
            return false;
    const std::string strPort = rest.substr(iColon + 1);
    // Five digits keep ulPort at 99999 or less, so the sum below cannot overflow before the range
    // check. Longer zero-padded ports such as "000080" are refused too.
    if (strPort.empty() || strPort.size() > 5)
        return false;
    unsigned long ulPort = 0;
    for (char ch : strPort) {
        if (!std::isdigit(UCHAR(ch)))
            return false;
        ulPort = ulPort * 10 + ULONG(ch - '0');
    }
    if (ulPort < 1 || ulPort > 65535)
        return false;
    // Written back from the number, so "0080" is passed on as "80". name is left untouched on
    // every failure.
    name = { fTelnet, strHost, std::to_string(ulPort) };
    return true;
}

APIRET Open(const char* pszName, int wakeFd, int settingsFd, dosdev::Ref& device)
{
    // For failures before the device exists, while both eventfds still belong to this function.
    // Once NetDevice has been given them, this must not be used, or they would be closed twice.
    auto fail = [&](APIRET rc) {
        dossys::Close(wakeFd);
        dossys::Close(settingsFd);
        return rc;
    };
    Name name;
    if (!ParseName(pszName, name))
        return fail(ERROR_INVALID_NAME);
    // One deadline is fixed here and shared by resolving, connecting and negotiating, so the steps
    // cannot add up to more than the bound.
    const auto deadline = Clock::now() + std::chrono::milliseconds(CONNECT_BOUND_MS);
    std::vector<dossock::Address> addrs;
    if (APIRET rc = Resolve(name, deadline, addrs))
        return fail(rc);
    int fd = -1;
    if (APIRET rc = Connect(addrs, deadline, fd))
        return fail(rc);
    dossock::TuneStream(fd);
    auto net = std::make_shared<dosdev::NetDevice>(fd, wakeFd, settingsFd, name.fTelnet);
    if (name.fTelnet) {
        if (APIRET rc = net->Negotiate(deadline))
            return rc; // the device closes the descriptors
    }
    // The caller's reference is set only after every step has succeeded; on failure it keeps its
    // old value.
    device = std::move(net);
    return NO_ERROR;
}

} // namespace dosnet
