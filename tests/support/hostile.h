// Loopback servers that misbehave as broken or hostile Telnet / RFC 2217 servers do: floods of
// commands, floods of data, a connection dropped or reset, a modem report that comes late, a
// raw TCP port. Each listens on 127.0.0.1 on a port the kernel picks and serves one client at
// a time, each connection for at most a bound of its own, so that no test can hang on one.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

class HostileServer {
public:
    enum class Kind {
        EndlessSb, // agrees, then one subnegotiation that never ends
        NopFlood, // agrees, then IAC NOP without end
        WillFlood, // agrees, then IAC WILL and IAC DO for every option, reading the answers
        WillFloodNoRead, // the same, reading nothing once it has agreed
        EarlyFlood, // data without end before it agrees, then agrees
        NegotiateAndDrop, // agrees, then closes the connection, every time
        LateModem, // agrees, reports CTS on only after a while
        CtsOff, // agrees, reports CTS off at once (ser2net on a device without modem lines)
        ResetInNegotiation, // reads the greeting, then resets the connection
        ClosedAtOnce, // accepts and closes
        Raw, // a raw TCP port: answers nothing, sends a little text
    };
    explicit HostileServer(Kind kind);
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    int port() const { return m_port; }
    std::string name() const { return "rfc2217://127.0.0.1:" + std::to_string(m_port); }
    // Connections accepted so far.
    int connections() const { return m_cConnections; }
    // Bytes sent to clients so far.
    long long sent() const { return m_cbSent; }

    static constexpr auto CONNECTION_BOUND = std::chrono::seconds(20);
    static constexpr auto LATE_MODEM_AFTER = std::chrono::milliseconds(1500);

private:
    void run();
    void serve(int fd);

    const Kind m_kind;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_quit { false };
    std::atomic<int> m_cConnections { 0 };
    std::atomic<long long> m_cbSent { 0 };
    std::thread m_thread;
};

} // namespace testsupport
