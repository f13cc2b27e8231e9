// One wrapper per socket and resolver call the network ports make, each retrying EINTR where a
// retry is right and leaving errno as the call set it. Internal to the layer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct sockaddr;

namespace dossock {

// A resolved address, as connect(2) takes it.
struct Address {
    int family;
    std::vector<unsigned char> sockaddrBytes;
};

// Resolves a host name or a numeric address for TCP. Returns 0 and the addresses in the
// resolver's order, or the resolver's EAI_* error. Blocks as long as the resolver takes.
int Resolve(const std::string& strHost, const std::string& strPort, std::vector<Address>& addrs);
bool IsUnknownHost(int eai); // the name does not exist, or has no address
// A non-blocking, close-on-exec TCP socket.
int TcpSocket(int family);
// Starts connecting; 0, or -1 with errno (EINPROGRESS while it goes on).
int Connect(int fd, const Address& addr);
// The pending error of a connect that has finished (0: connected).
int PendingError(int fd);
// Sets TCP_NODELAY and keep-alive probes that find a dead peer within about half a minute.
void TuneStream(int fd);
// Ends the connection both ways (shutdown(2)): the peer sees it closed, our reads a hang-up.
void Shutdown(int fd);
// send(2) without SIGPIPE; recv(2).
long Send(int fd, const void* pv, size_t cb);
long Recv(int fd, void* pv, size_t cb);

} // namespace dossock
