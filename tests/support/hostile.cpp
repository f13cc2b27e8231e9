/*
 * Plays a misbehaving server to one client after another. The constructor opens a loopback
 * listener and starts a thread, which accepts a connection, hands it to serve() and accepts again
 * once serve() has closed it. serve() picks a scenario by kind and builds it from shared steps:
 * await the greeting, send, idle. Its loops keep looking at the quit flag, the client's end and
 * the deadline, so the destructor's join does not wait long. The flag and the counters are atomic
 * because the test's thread uses them meanwhile.
 */
#include "support/hostile.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Kept as char to go straight into a std::string. Where char is signed these are negative numbers,
// but the bytes sent are the same.
constexpr char IAC = char(255), DO = char(253), WILL = char(251), SB = char(250), NOP = char(241),
               SE = char(240);
// OPT_BINARY is a zero byte, so strings holding it are built from lists of char; a C string would
// end there.
constexpr char OPT_BINARY = 0, OPT_SGA = 3, OPT_COM_PORT = 44;
constexpr char NOTIFY_MODEMSTATE = char(107);

// The answers to the client's greeting that settle the negotiation.
const std::string AGREE { IAC, DO, OPT_COM_PORT, IAC, DO, OPT_BINARY, IAC, WILL, OPT_BINARY, IAC,
    DO, OPT_SGA, IAC, WILL, OPT_SGA };

// Six bytes for each of the 256 options, 1536 in all. The last option is 255, the value of IAC
// itself, and goes out undoubled.
std::string WillAndDoForEveryOption()
{
    std::string out;
    for (int opt = 0; opt < 256; ++opt)
        out += { IAC, WILL, char(opt), IAC, DO, char(opt) };
    return out;
}

} // namespace

HostileServer::HostileServer(Kind kind)
    : m_kind(kind)
{
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t cb = sizeof addr;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Binding to port 0 lets the kernel choose, and getsockname() then writes the chosen port over
    // the 0 in addr. On a failure m_port stays 0 and no thread starts.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), cb) != 0
        || ::listen(m_listen, 4) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &cb) != 0) {
        ADD_FAILURE() << "no loopback listener: " << std::strerror(errno);
        return;
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { run(); });
}

HostileServer::~HostileServer()
{
    // The flag must be set before the join, or run() would never end; the listener is closed after
    // it, since run() still polls it until then.
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

void HostileServer::run()
{
    while (!m_quit) {
        pollfd pfd { m_listen, POLLIN, 0 };
        if (::poll(&pfd, 1, 20) <= 0)
            continue;
        // The accepted socket does not take O_NONBLOCK from the listener on Linux, so it is asked
        // for here; serve() would otherwise block in recv() or send() past its deadline.
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        ++m_cConnections;
        serve(fd);
    }
}

// One connection, for at most CONNECTION_BOUND; every wait is a poll of at most 20 ms.
void HostileServer::serve(int fd)
{
    const auto tStart = Clock::now();
    const auto deadline = tStart + CONNECTION_BOUND;
    bool fReading = true;
    bool fClosed = false; // by the client
    // Reads what the client sent, if this server reads; true once something came.
    auto drain = [&] {
        bool fGot = false;
        char ach[4096];
        // At most 64 reads of 4096 bytes, 262144 in all, so a client that never pauses cannot keep
        // the caller from its deadline.
        for (int i = 0; fReading && i < 64; ++i) {
            const long n = ::recv(fd, ach, sizeof ach, 0);
            if (n == 0)
                fClosed = true;
            if (n <= 0)
                break;
            fGot = true;
        }
        return fGot;
    };
    auto live = [&] { return !m_quit && !fClosed && Clock::now() < deadline; };
    // Sends all of bytes while the connection lives.
    auto sendAll = [&](const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size() && live()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end
            // the whole test program.
            const long n = ::send(fd, bytes.data() + i, bytes.size() - i, MSG_NOSIGNAL);
            if (n > 0) {
                i += size_t(n);
                m_cbSent += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN) {
                fClosed = true;
                break;
            }
            // The send buffer is full. Reading here frees a client that is itself stuck writing
            // its answers.
            drain();
            pollfd pfd { fd, POLLOUT, 0 };
            ::poll(&pfd, 1, 20);
        }
    };
    // Waits for the client's greeting (or anything), at most a second.
    auto awaitGreeting = [&] {
        const auto until = Clock::now() + std::chrono::seconds(1);
        while (live() && Clock::now() < until && !drain()) {
            pollfd pfd { fd, POLLIN, 0 };
            ::poll(&pfd, 1, 20);
        }
    };
    auto idle = [&](Clock::time_point until) {
        while (live() && Clock::now() < until) {
            drain();
            pollfd pfd { fd, POLLIN, 0 };
            ::poll(&pfd, 1, 20);
        }
    };

    switch (m_kind) {
    case Kind::EndlessSb: {
        awaitGreeting();
        // No IAC SE follows, and the junk holds no IAC byte, so the subnegotiation stays open for
        // as long as the connection lasts.
        sendAll(AGREE + std::string { IAC, SB, char(1) });
        const std::string junk(4096, 'k');
        while (live())
            sendAll(junk);
        break;
    }
    case Kind::NopFlood: {
        awaitGreeting();
        sendAll(AGREE);
        std::string nops;
        for (int i = 0; i < 2048; ++i)
            nops += { IAC, NOP };
        while (live())
            sendAll(nops);
        break;
    }
    case Kind::WillFlood:
    case Kind::WillFloodNoRead: {
        awaitGreeting();
        sendAll(AGREE);
        // Changed only after the agreement, so the greeting is still read. With it false drain()
        // reads nothing, and the client's answers pile up in the socket buffers.
        fReading = m_kind == Kind::WillFlood;
        const std::string flood = WillAndDoForEveryOption();
        while (live())
            sendAll(flood);
        break;
    }
    case Kind::EarlyFlood: {
        awaitGreeting();
        // Data for two seconds before the answer, as much as the client takes.
        const std::string data(65536, 'd');
        // The time is checked between blocks of 65536 bytes; a client that stops reading can hold
        // one block until the connection's deadline.
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (live() && Clock::now() < until)
            sendAll(data);
        sendAll(AGREE);
        idle(deadline);
        break;
    }
    case Kind::NegotiateAndDrop:
        awaitGreeting();
        sendAll(AGREE);
        idle(Clock::now() + std::chrono::milliseconds(100));
        break;
    case Kind::LateModem:
        awaitGreeting();
        sendAll(AGREE);
        idle(Clock::now() + LATE_MODEM_AFTER);
        sendAll({ IAC, SB, OPT_COM_PORT, NOTIFY_MODEMSTATE, char(0x10), IAC, SE });
        idle(deadline);
        break;
    case Kind::CtsOff:
        awaitGreeting();
        sendAll(AGREE + std::string { IAC, SB, OPT_COM_PORT, NOTIFY_MODEMSTATE, 0, IAC, SE });
        idle(deadline);
        break;
    case Kind::ResetInNegotiation: {
        awaitGreeting();
        // Linger on with a time of 0 makes close() send a reset instead of an orderly end.
        const linger reset { 1, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        break;
    }
    case Kind::ClosedAtOnce:
        awaitGreeting(); // read, so that the close is an end, not a reset
        break;
    case Kind::Raw:
        sendAll("raw text\r");
        idle(deadline);
        break;
    }
    ::close(fd);
}

} // namespace testsupport
