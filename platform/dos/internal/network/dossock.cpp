/*
 * Carries TCP connections over the system's socket calls without keeping any state between calls.
 * Resolve yields addresses; the family of each one suits TcpSocket, and its bytes go unchanged
 * into Connect. A connect left in progress is waited for by the caller, and PendingError then
 * tells how it ended. Descriptors stay the caller's to close.
 */
#include "platform/dos/internal/network/dossock.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace dossock {

namespace {

// Probes after 10 s of quiet, every 5 s, 4 unanswered ones end the connection.
constexpr int KEEPALIVE_IDLE_S = 10;
constexpr int KEEPALIVE_INTERVAL_S = 5;
// A peer that falls silent is given up after about 10 + 4 * 5 = 30 s.
constexpr int KEEPALIVE_COUNT = 4;

} // namespace

int Resolve(const std::string& strHost, const std::string& strPort, std::vector<Address>& addrs)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // The port must be digits, as a service name fails here; address families this machine has not
    // configured are left out.
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* pList = nullptr;
    int rc;
    do
        rc = ::getaddrinfo(strHost.c_str(), strPort.c_str(), &hints, &pList);
    while (rc == EAI_SYSTEM && errno == EINTR);
    // On failure there is no list to free, and addrs is as it was.
    if (rc != 0)
        return rc;
    for (const addrinfo* p = pList; p; p = p->ai_next) {
        const auto* pb = reinterpret_cast<const unsigned char*>(p->ai_addr);
        // Appended to what addrs already holds, and copied because the list is freed below.
        addrs.push_back({ p->ai_family, std::vector<unsigned char>(pb, pb + p->ai_addrlen) });
    }
    ::freeaddrinfo(pList);
    return 0;
}

bool IsUnknownHost(int eai)
{
    // A temporary resolver failure (EAI_AGAIN) counts as well.
    return eai == EAI_NONAME || eai == EAI_NODATA || eai == EAI_AGAIN || eai == EAI_FAIL
        || eai == EAI_ADDRFAMILY;
}

int TcpSocket(int family)
{
    return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
}

int Connect(int fd, const Address& addr)
{
    // An interrupted connect goes on by itself; it is waited for like one in progress.
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(addr.sockaddrBytes.data()),
        socklen_t(addr.sockaddrBytes.size()));
    if (rc != 0 && errno == EINTR)
        errno = EINPROGRESS;
    return rc;
}

int PendingError(int fd)
{
    int err = 0;
    socklen_t cb = sizeof err;
    // Reading SO_ERROR also clears it, so a second call would return 0.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &cb) != 0)
        return errno;
    return err;
}

void TuneStream(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &KEEPALIVE_IDLE_S, sizeof KEEPALIVE_IDLE_S);
    ::setsockopt(
        fd, IPPROTO_TCP, TCP_KEEPINTVL, &KEEPALIVE_INTERVAL_S, sizeof KEEPALIVE_INTERVAL_S);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &KEEPALIVE_COUNT, sizeof KEEPALIVE_COUNT);
}

void Shutdown(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
}

long Send(int fd, const void* pv, size_t cb)
{
    long n;
    // EAGAIN still comes back as -1, and a count below cb means that the rest is unsent.
    while ((n = ::send(fd, pv, cb, MSG_NOSIGNAL)) < 0 && errno == EINTR) { }
    return n;
}

long Recv(int fd, void* pv, size_t cb)
{
    long n;
    // 0 means that the peer has closed its side, -1 with EAGAIN that nothing has come yet.
    while ((n = ::recv(fd, pv, cb, 0)) < 0 && errno == EINTR) { }
    return n;
}

} // namespace dossock
