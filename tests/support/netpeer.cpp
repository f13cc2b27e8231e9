/*
 * Plays the far end of a network connection on a loopback socket. Except in Silent mode, a thread
 * in run() polls, accepts and reads, and passes what arrives to onBytes, which records it and, in
 * Rfc2217 mode, takes the Telnet sequences apart and answers them. The test's thread reads those
 * records or waits on m_changed, with m_mutex guarding what the two threads share. To change what
 * run() is doing, a method sets a flag under the mutex and then writes a byte to the m_wake pipe,
 * since poll cannot see a flag.
 */
#include "support/netpeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr unsigned char OPT_BINARY = 0, OPT_SGA = 3, OPT_COM_PORT = 44;
// The parser's place in the stream, kept in m_state between calls so that a sequence split over
// two reads is still understood. The VERB states remember which verb came until its option byte
// follows.
enum { DATA, GOT_IAC, VERB_WILL, VERB_WONT, VERB_DO, VERB_DONT, IN_SB, SB_IAC };

} // namespace

NetPeer::NetPeer(Mode mode, bool fIpv6)
    : m_mode(mode)
    , m_ipv6(fIpv6)
{
    // Zeroed, so the port is 0 and bind picks a free one; getsockname then reads it back.
    sockaddr_storage storage {};
    socklen_t cb;
    if (fIpv6) {
        auto* p6 = reinterpret_cast<sockaddr_in6*>(&storage);
        p6->sin6_family = AF_INET6;
        p6->sin6_addr = in6addr_loopback;
        cb = sizeof *p6;
    } else {
        auto* p4 = reinterpret_cast<sockaddr_in*>(&storage);
        p4->sin_family = AF_INET;
        p4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        cb = sizeof *p4;
    }
    auto* pAddr = reinterpret_cast<sockaddr*>(&storage);
    m_listen = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The calls run in this order and stop at the first failure, which leaves m_port at 0, the
    // value valid() tests, and starts no thread.
    if (m_listen < 0 || ::bind(m_listen, pAddr, cb) != 0 || ::listen(m_listen, 4) != 0
        || ::getsockname(m_listen, pAddr, &cb) != 0
        || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (!fIpv6)
            ADD_FAILURE() << "no loopback listener: " << std::strerror(errno);
        return;
    }
    m_port = ntohs(fIpv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                         : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    // A silent server never accepts: the kernel completes the connection all the same.
    if (m_mode != Mode::Silent)
        m_thread = std::thread([this] { run(); });
}

NetPeer::~NetPeer()
{
    // The order is flag, wake, join, close, so that no descriptor is closed here while run() still
    // uses it.
    if (m_wake[1] >= 0) {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        [[maybe_unused]] auto n = ::write(m_wake[1], "q", 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_conn >= 0)
        ::close(m_conn);
    if (m_listen >= 0)
        ::close(m_listen);
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

std::string NetPeer::name() const
{
    return std::string(m_mode == Mode::Raw ? "tcp://" : "rfc2217://")
        + (m_ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(m_port);
}

void NetPeer::run()
{
    for (;;) {
        int conn;
        bool reading;
        {
            // A snapshot, because the lock is not held during poll. The branches that change this
            // state go back to the top to take a new one.
            std::lock_guard lock(m_mutex);
            conn = m_conn;
            reading = m_reading;
        }
        // While a client is connected the listener is asked for no events, so the next client
        // waits in the backlog. Hang-ups and errors are reported even with reading off, so the
        // client's branch below tests for any event.
        pollfd pfds[3] = { { m_wake[0], POLLIN, 0 }, { m_listen, short(conn < 0 ? POLLIN : 0), 0 },
            { conn, short(reading ? POLLIN : 0), 0 } };
        if (::poll(pfds, conn >= 0 ? 3 : 2, -1) < 0 && errno != EINTR)
            return;
        if (pfds[0].revents & POLLIN) {
            // The bytes only wake the poll, and one read may take several of them; the flags say
            // what was asked for.
            char ach[16];
            if (::read(m_wake[0], ach, sizeof ach) > 0) {
                std::lock_guard lock(m_mutex);
                if (m_dropRequested) {
                    m_dropRequested = false;
                    if (m_conn >= 0)
                        ::close(m_conn);
                    m_conn = -1;
                    m_changed.notify_all();
                    continue;
                }
                if (m_quit)
                    return;
            }
            continue;
        }
        if (conn < 0 && (pfds[1].revents & POLLIN)) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard lock(m_mutex);
            m_conn = fd;
            // A new client starts outside any Telnet sequence, but the data, commands and verbs
            // recorded go on adding up across connections.
            m_state = DATA;
            m_changed.notify_all();
            continue;
        }
        if (conn >= 0 && pfds[2].revents) {
            unsigned char ab[4096];
            const long n = ::recv(conn, ab, sizeof ab, 0);
            std::lock_guard lock(m_mutex);
            // A result of 0 means the client closed its end. Only this thread changes m_conn while
            // it runs, so it is still the descriptor just read.
            if (n <= 0) {
                ::close(m_conn);
                m_conn = -1;
                m_changed.notify_all();
                continue;
            }
            onBytes(ab, size_t(n));
            m_changed.notify_all();
        }
    }
}

// Under m_mutex.
void NetPeer::onBytes(const unsigned char* pb, size_t cb)
{
    if (m_mode == Mode::Raw) {
        m_received.append(reinterpret_cast<const char*>(pb), cb);
        return;
    }
    for (size_t i = 0; i < cb; ++i) {
        const unsigned char b = pb[i];
        switch (m_state) {
        case DATA:
            if (b == IAC)
                m_state = GOT_IAC;
            else
                m_received += char(b);
            break;
        case GOT_IAC:
            // Set first, so that a command not listed below is skipped. A doubled IAC is one data
            // byte: 41 FF FF 42 is received as 41 FF 42.
            m_state = DATA;
            if (b == IAC)
                m_received += char(IAC);
            else if (b == WILL)
                m_state = VERB_WILL;
            else if (b == WONT)
                m_state = VERB_WONT;
            else if (b == DO)
                m_state = VERB_DO;
            else if (b == DONT)
                m_state = VERB_DONT;
            else if (b == SB) {
                m_sb.clear();
                m_state = IN_SB;
            }
            break;
        case VERB_WILL:
        case VERB_WONT:
        case VERB_DO:
        case VERB_DONT: {
            const unsigned char verb = m_state == VERB_WILL ? WILL
                : m_state == VERB_WONT                      ? WONT
                : m_state == VERB_DO                        ? DO
                                                            : DONT;
            m_verbs.push_back({ char(IAC), char(verb), char(b) });
            m_state = DATA;
            // Agrees to what an RFC 2217 client asks for, as ser2net does.
            const bool known = b == OPT_BINARY || b == OPT_SGA || b == OPT_COM_PORT;
            // For example, FF FB 2C (WILL 44) is answered with FF FD 2C (DO 44), and FF FD 03 with
            // FF FB 03. Anything else is recorded but gets no answer.
            if (verb == WILL && known)
                write({ "\xff\xfd", 2 }), write({ reinterpret_cast<const char*>(&b), 1 });
            else if (verb == DO && (b == OPT_BINARY || b == OPT_SGA))
                write({ "\xff\xfb", 2 }), write({ reinterpret_cast<const char*>(&b), 1 });
            break;
        }
        case IN_SB:
            if (b == IAC)
                m_state = SB_IAC;
            else
                m_sb += char(b);
            break;
        case SB_IAC:
            if (b == IAC) {
                m_sb += char(IAC);
                m_state = IN_SB;
            } else {
                m_state = DATA;
                if (b == SE && m_sb.size() >= 2
                    && static_cast<unsigned char>(m_sb[0]) == OPT_COM_PORT) {
                    // Setting 9600 baud arrives as FF FA 2C 01 00 00 25 80 FF F0. m_sb then holds
                    // 2C 01 00 00 25 80, the command recorded is 01 00 00 25 80, and the answer is
                    // FF FA 2C 65 00 00 25 80 FF F0.
                    m_commands.push_back(m_sb.substr(1));
                    // The answer echoes the command plus 100, as servers confirm a setting.
                    std::string answer { char(IAC), char(SB), char(OPT_COM_PORT),
                        char(static_cast<unsigned char>(m_sb[1]) + 100) };
                    // m_sb holds the value unescaped, so a 255 in it has to be doubled again or
                    // the client would read it as the start of a command.
                    for (char ch : m_sb.substr(2)) {
                        answer += ch;
                        if (static_cast<unsigned char>(ch) == IAC)
                            answer += ch;
                    }
                    answer += { char(IAC), char(SE) };
                    write(answer);
                }
            }
            break;
        }
    }
}

// Under m_mutex; blocking writes of small answers.
void NetPeer::write(std::string_view bytes)
{
    // One send may take only part of the bytes. MSG_NOSIGNAL makes a closed connection an error
    // here instead of a SIGPIPE that would end the test program; without a client the bytes are
    // dropped.
    size_t done = 0;
    while (m_conn >= 0 && done < bytes.size()) {
        const long n = ::send(m_conn, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        done += size_t(n);
    }
}

bool NetPeer::waitConnected(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_conn >= 0; });
}

void NetPeer::send(std::string_view bytes)
{
    std::string out;
    for (char ch : bytes) {
        out += ch;
        if (m_mode != Mode::Raw && static_cast<unsigned char>(ch) == IAC)
            out += ch;
    }
    sendRaw(out);
}

void NetPeer::sendRaw(std::string_view bytes)
{
    // The lock also keeps these bytes out of the middle of an answer that run() is writing.
    std::lock_guard lock(m_mutex);
    write(bytes);
}

std::string NetPeer::received()
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool NetPeer::waitReceived(size_t cb, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Compares the total since the peer was created, not what is new since the call.
    return m_changed.wait_for(lock, timeout, [&] { return m_received.size() >= cb; });
}

std::vector<std::string> NetPeer::commands()
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

bool NetPeer::waitCommand(std::string_view command, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Searches all commands so far, so one that arrived before the call counts too.
    return m_changed.wait_for(lock, timeout, [&] {
        for (const std::string& c : m_commands)
            if (c == command)
                return true;
        return false;
    });
}

std::vector<std::string> NetPeer::verbs()
{
    std::lock_guard lock(m_mutex);
    return m_verbs;
}

void NetPeer::stopReading()
{
    std::lock_guard lock(m_mutex);
    m_reading = false;
    if (m_conn >= 0) {
        // A small window, so that the client's writes back up soon.
        const int cb = 4096;
        ::setsockopt(m_conn, SOL_SOCKET, SO_RCVBUF, &cb, sizeof cb);
    }
    // Gets run() out of a poll that still watches for input. Nothing turns reading on again, even
    // for a later client.
    [[maybe_unused]] auto n = ::write(m_wake[1], "r", 1);
}

void NetPeer::drop()
{
    {
        // Only asks: run() closes the connection itself, so the descriptor does not vanish while
        // it is being polled or read. The lock is released before the wait so that run() can clear
        // the flag.
        std::lock_guard lock(m_mutex);
        m_dropRequested = true;
    }
    [[maybe_unused]] auto n = ::write(m_wake[1], "d", 1);
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return !m_dropRequested; });
}

RefusingPort::RefusingPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t cb = sizeof addr;
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &cb) == 0)
        m_port = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace testsupport
