// Loopback servers for the network ports: a raw TCP peer, a small RFC 2217 server that agrees
// to the com-port option and records every command, and a silent one that accepts and never
// answers. Each listens on 127.0.0.1 on a port the kernel picks and serves one client at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

class NetPeer {
public:
    enum class Mode { Raw, Rfc2217, Silent };
    // On ::1 with fIpv6; valid() is false where the machine has no IPv6 loopback.
    explicit NetPeer(Mode mode, bool fIpv6 = false);
    ~NetPeer();
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    bool valid() const { return m_port != 0; }
    int port() const { return m_port; }
    // "tcp://127.0.0.1:PORT" for a raw peer, "rfc2217://..." otherwise.
    std::string name() const;

    // Whether a client is connected (waits at most timeout for one).
    bool waitConnected(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Data to the client; in RFC 2217 mode with 0xFF doubled.
    void send(std::string_view bytes);
    // Bytes to the client as they are (Telnet commands).
    void sendRaw(std::string_view bytes);
    // The data bytes from the client so far (Telnet taken out in RFC 2217 mode).
    std::string received();
    bool waitReceived(size_t cb, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The com-port commands received, each as its command byte and value (unescaped).
    std::vector<std::string> commands();
    bool waitCommand(
        std::string_view command, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The option verbs received (IAC WILL/WONT/DO/DONT x, each three bytes).
    std::vector<std::string> verbs();
    // Stops reading from the client, so that its writes back up.
    void stopReading();
    // Closes the client's connection; the next client is accepted.
    void drop();

private:
    void run();
    void onBytes(const unsigned char* pb, size_t cb);
    void write(std::string_view bytes);

    const Mode m_mode;
    const bool m_ipv6;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = { -1, -1 };
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_conn = -1;
    bool m_reading = true;
    bool m_dropRequested = false;
    bool m_quit = false;
    std::string m_received;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_verbs;
    // The RFC 2217 parser's state.
    int m_state = 0;
    std::string m_sb;
};

// A loopback port that is bound but does not listen: a connection to it is refused at once, and
// no other socket is given the port while this one lives. number() is 0 where none could be had.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int number() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace testsupport
