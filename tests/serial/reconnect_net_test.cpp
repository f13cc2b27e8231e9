// A network port whose host stops answering after the link was lost: the tries of the link's
// watch wait for it on a thread of their own, never on the window thread, and a start, a stop
// or the end during such a try neither hangs nor leaves the connection open.
#include "serial/reconnect.h"

#include "link_fixture.h"
#include "platform/dos/doserror.h"
#include "serial/link.h"
#include "serial/linkstate.h"
#include "support/answerwatch.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using testsupport::PumpUntil;

namespace {

// A raw TCP server on 127.0.0.1 that can stop answering as a host that is off does: its
// listening socket's queue (of one) is kept full by a connection nobody accepts, so that the
// kernel drops every further connection request and a connect waits for its time-out.
class Host {
public:
    Host()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = Loopback(0);
        socklen_t cb = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
            && ::listen(m_listen, 0) == 0
            && ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &cb) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~Host()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_conns)
            ::close(fd);
        if (m_filler >= 0)
            ::close(m_filler);
        ::close(m_listen);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    std::string name() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }

    // The first connection, accepted here while the host still answers.
    int acceptFirst()
    {
        pollfd pfd { m_listen, POLLIN, 0 };
        if (::poll(&pfd, 1, 10000) != 1)
            return -1;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(m_mutex);
        m_conns.push_back(fd);
        return fd;
    }

    // Fills the queue. Returns whether a connect now goes unanswered.
    bool stopAnswering()
    {
        m_filler = Connect(1000);
        if (m_filler < 0)
            return false;
        const int fdProbe = Connect(200);
        if (fdProbe >= 0)
            ::close(fdProbe);
        return fdProbe < 0;
    }

    // Answers again: from now on a connection is accepted whenever the one before it has been
    // closed (the filler's is let go).
    void answerAgain()
    {
        sockaddr_in filler {};
        socklen_t cb = sizeof filler;
        ::getsockname(m_filler, reinterpret_cast<sockaddr*>(&filler), &cb);
        m_thread = std::thread([this, filler] {
            while (!m_quit) {
                pollfd pfd { m_listen, POLLIN, 0 };
                if (::poll(&pfd, 1, 20) != 1)
                    continue;
                sockaddr_in peer {};
                socklen_t cbPeer = sizeof peer;
                const int fd = ::accept4(
                    m_listen, reinterpret_cast<sockaddr*>(&peer), &cbPeer, SOCK_CLOEXEC);
                if (fd < 0)
                    continue;
                std::lock_guard lock(m_mutex);
                // One client at a time, as ser2net serves a port: a newcomer is let go while
                // the client before it is still connected.
                if (peer.sin_port == filler.sin_port
                    || (!m_conns.empty() && !ClosedByPeer(m_conns.back()))) {
                    ::close(fd);
                    continue;
                }
                m_conns.push_back(fd);
            }
        });
    }

    // The connections accepted as the client so far, the first one included.
    std::vector<int> connections()
    {
        std::lock_guard lock(m_mutex);
        return m_conns;
    }

    // Whether a connect to this host is waiting for an answer (a SYN without one).
    bool connectPending() const
    {
        std::ifstream tcp("/proc/self/net/tcp");
        std::string line;
        std::getline(tcp, line); // the heading
        char szPort[8];
        std::snprintf(szPort, sizeof szPort, ":%04X", m_port);
        while (std::getline(tcp, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (remote.size() > 5 && remote.substr(remote.size() - 5) == szPort && state == "02")
                return true;
        }
        return false;
    }

    // Whether the peer of a connection has closed it (bytes sent before are read and dropped).
    static bool ClosedByPeer(int fd)
    {
        char ach[256];
        for (;;) {
            const ssize_t cb = ::recv(fd, ach, sizeof ach, MSG_DONTWAIT);
            if (cb == 0)
                return true;
            if (cb < 0)
                return false;
        }
    }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(port));
        return addr;
    }
    // A connection within the time, or -1.
    int Connect(int msTimeout) const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const sockaddr_in addr = Loopback(m_port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        pollfd pfd { fd, POLLOUT, 0 };
        int err = 0;
        socklen_t cbErr = sizeof err;
        if (errno == EINPROGRESS && ::poll(&pfd, 1, msTimeout) == 1
            && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &cbErr) == 0 && err == 0)
            return fd;
        ::close(fd);
        return -1;
    }

    int m_listen = -1;
    int m_port = 0;
    int m_filler = -1;
    std::atomic<bool> m_quit { false };
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<int> m_conns;
};

// Dispatches as PumpUntil does, but looks at pred after every few messages: while the window
// thread is held for seconds by each timer message, the queue would never be found empty.
bool DispatchUntil(HAB hab, const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    return testsupport::WaitUntil(pred, timeout, [hab] {
        QMSG qmsg;
        for (int i = 0; i < 20 && WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE); ++i)
            if (qmsg.msg != WM_QUIT)
                WinDispatchMsg(hab, &qmsg);
    });
}

class NetReconnect : public linktest::Link {
protected:
    void SetUp() override
    {
        Link::SetUp();
        SetDevice(host.name());
    }

    bool LogShows(const std::string& text)
    {
        for (ULONG row = 0; row < app.PresentationParameters.ulLines; ++row)
            if (Row(row) == text)
                return true;
        return false;
    }

    // Starts the link, then takes the host off the network and drops the connection: the
    // watch's tries from now on each wait for the connect bound.
    void LoseTheHost()
    {
        ASSERT_EQ(StartLink(&app), 1u);
        const int fdFirst = host.acceptFirst();
        ASSERT_GE(fdFirst, 0);
        if (!host.stopAnswering())
            GTEST_SKIP() << "the loopback answers a full listening queue here";
        ::shutdown(fdFirst, SHUT_RDWR);
        ASSERT_TRUE(PumpUntil([&] { return LogShows("[link lost]"); }, 10s));
        ASSERT_TRUE(LinkRetrying());
    }

    Host host;
};

} // namespace

TEST_F(NetReconnect, AHostThatStopsAnsweringKeepsTheWindowAnsweringAndIsFoundAgain)
{
    LoseTheHost();
    if (IsSkipped() || HasFatalFailure())
        return;
    {
        testsupport::AnswerWatch watch(hab);
        // A whole try, from its connect to its time-out, while the watch posts; the status
        // line says "connecting..." meanwhile.
        bool fSawConnecting = false;
        EXPECT_TRUE(DispatchUntil(
            hab,
            [&] {
                fSawConnecting = fSawConnecting || LinkConnecting();
                return LastOpenError() == ERROR_TIMEOUT;
            },
            15s));
        EXPECT_TRUE(fSawConnecting);
        watch.stop();
        // A try on the window thread held it for the whole 3 s bound.
        ASSERT_LT(watch.longestMs(), 1000) << "the window did not answer for that long";
        std::cout << "longest wait for an answer during the tries: " << watch.longestMs()
                  << " ms\n";
    }
    EXPECT_TRUE(LinkRetrying());
    EXPECT_EQ(QueryLinkState(&app), LinkState::Retrying);
    EXPECT_TRUE(boxes.empty()) << "a try was reported: " << boxes.front().text;

    host.answerAgain();
    ASSERT_TRUE(PumpUntil([&] { return LogShows("[link restored]"); }, 15s));
    EXPECT_FALSE(LinkRetrying());
    const std::vector<int> conns = host.connections();
    ASSERT_GE(conns.size(), 2u);
    ASSERT_EQ(::send(conns.back(), "back\r", 5, MSG_NOSIGNAL), 5);
    EXPECT_TRUE(PumpUntil([&] { return LogShows("back"); }, 10s));
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
}

struct InFlightCase {
    const char* name;
    void (*act)(NetReconnect& test);
};

class NetReconnectInFlight : public NetReconnect,
                             public ::testing::WithParamInterface<InFlightCase> {
public:
    AppData& App() { return app; }
    size_t Boxes() const { return boxes.size(); }

    // The user's Disconnect: it does not wait for the try, whose connection, once made, is
    // closed as unwanted.
    static void Disconnect(NetReconnect& base)
    {
        auto& test = static_cast<NetReconnectInFlight&>(base);
        const auto t0 = std::chrono::steady_clock::now();
        DisconnectLink(&test.App());
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s) << "the stop waited for the try";
        test.host.answerAgain();
        EXPECT_TRUE(PumpUntil([&] { return !test.host.connectPending(); }, 10s));
        EXPECT_EQ(QueryLinkState(&test.App()), LinkState::Disconnected);
        EXPECT_EQ(test.App().hCom, 0u);
    }
    // A start by the user (or Settings' OK) on the same name: it waits for the try, so that
    // the two connections do not compete for the server, and the link is the start's own.
    static void UserStart(NetReconnect& base)
    {
        auto& test = static_cast<NetReconnectInFlight&>(base);
        test.host.answerAgain();
        UserStartOnly(test);
    }
    static void UserStartOnly(NetReconnectInFlight& test)
    {
        EXPECT_EQ(StartLink(&test.App()), 1u);
        EXPECT_EQ(test.Boxes(), 0u);
        EXPECT_EQ(QueryLinkState(&test.App()), LinkState::Connected);
        const std::vector<int> conns = test.host.connections();
        ASSERT_GE(conns.size(), 2u);
        ASSERT_EQ(::send(conns.back(), "mine\r", 5, MSG_NOSIGNAL), 5);
        EXPECT_TRUE(PumpUntil([&] { return test.LogShows("mine"); }, 10s));
        EXPECT_EQ(QueryLinkState(&test.App()), LinkState::Connected);
    }
    // The same once the try has connected but before the watch has seen it: the start must
    // not find the server's one connection taken by the try.
    static void UserStartAfterTheTryConnected(NetReconnect& base)
    {
        auto& test = static_cast<NetReconnectInFlight&>(base);
        test.host.answerAgain();
        // No dispatching: the try's result waits in the queue.
        ASSERT_TRUE(
            testsupport::WaitUntil([&] { return test.host.connections().size() >= 2; }, 10s));
        UserStartOnly(test);
    }
    // The end of the program: the fixture ends the window system with the try still running;
    // the host answers meanwhile, so that the try has a connection to close.
    static void TheEnd(NetReconnect& base)
    {
        static_cast<NetReconnectInFlight&>(base).host.answerAgain();
    }
};

TEST_P(NetReconnectInFlight, EndsCleanly)
{
    LoseTheHost();
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(PumpUntil([&] { return host.connectPending(); }, 10s)) << "no try began";
    GetParam().act(*this);
    if (GetParam().act == TheEnd)
        return;
    EXPECT_FALSE(LinkRetrying());
    EXPECT_FALSE(LogShows("[link restored]"));
    // Every connection a try made is closed; only the user's start holds one.
    std::vector<int> conns = host.connections();
    if (QueryLinkState(&app) == LinkState::Connected)
        conns.pop_back();
    for (size_t i = 1; i < conns.size(); ++i)
        EXPECT_TRUE(PumpUntil([&] { return Host::ClosedByPeer(conns[i]); }, 10s))
            << "connection " << i << " is still open";
}

INSTANTIATE_TEST_SUITE_P(Ways, NetReconnectInFlight,
    ::testing::Values(InFlightCase { "ADisconnect", NetReconnectInFlight::Disconnect },
        InFlightCase { "AStartByTheUser", NetReconnectInFlight::UserStart },
        InFlightCase {
            "AStartAfterTheTryConnected", NetReconnectInFlight::UserStartAfterTheTryConnected },
        InFlightCase { "TheProgramsEnd", NetReconnectInFlight::TheEnd }),
    [](const auto& info) { return std::string(info.param.name); });
