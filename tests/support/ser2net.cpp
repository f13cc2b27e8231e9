/*
 * Runs ser2net as a child process that serves a pseudo-terminal on 127.0.0.1. start picks a port,
 * spawns the server with its configuration on the command line and polls the kernel's socket table
 * until the port listens. kill ends the process but keeps m_port, so that the next start serves
 * the same address.
 */
#include "support/ser2net.h"

#include "support/netpeer.h"
#include "support/process.h"
#include "support/wait.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr const char* SER2NET = "/usr/sbin/ser2net";

// A port nothing listens on now: the kernel picks it for a socket that is closed at once.
int FreePort()
{
    return RefusingPort().number();
}

} // namespace

Ser2net::Ser2net(std::string ptyPath, bool fRfc2217)
    : m_ptyPath(std::move(ptyPath))
    , m_rfc2217(fRfc2217)
{
}

Ser2net::~Ser2net()
{
    kill();
}

bool Ser2net::Installed()
{
    return ::access(SER2NET, X_OK) == 0;
}

std::string Ser2net::name() const
{
    return std::string(m_rfc2217 ? "rfc2217://" : "tcp://") + "127.0.0.1:" + std::to_string(m_port);
}

// Its listening socket in the kernel's table, so that no test connection disturbs the pty.
bool Ser2net::listening() const
{
    char szLocal[32];
    std::snprintf(szLocal, sizeof szLocal, "0100007F:%04X", m_port);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string sl, local, remote, state;
        fields >> sl >> local >> remote >> state;
        // State 0A is LISTEN. Other sockets on the same port, such as accepted connections, do not
        // count.
        if (local == szLocal && state == "0A")
            return true;
    }
    return false;
}

bool Ser2net::start()
{
    // Another process can take the port between FreePort and the server's bind, so a failed
    // attempt is repeated with a new port. Only the first attempt reuses the port of an earlier
    // start.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_port == 0 || attempt > 0)
            m_port = FreePort();
        const std::string accepter = std::string("  accepter: ")
            + (m_rfc2217 ? "telnet(rfc2217),tcp,127.0.0.1," : "tcp,127.0.0.1,")
            + std::to_string(m_port);
        m_pidFile = "/tmp/pelmar-ser2net-" + std::to_string(::getpid()) + "-"
            + std::to_string(m_port) + ".pid";
        // With -n the server does not detach, so m_pid stays its own process and kill reaches it.
        m_pid = Spawn({ SER2NET, "-n", "-u", "-P", m_pidFile, "-Y", "connection: &pelmar", "-Y",
            accepter, "-Y", "  connector: serialdev," + m_ptyPath + ",19200n81,local", "-Y",
            "  options:", "-Y", "    kickolduser: true", "-Y", "    mdns: false" });
        if (m_pid < 0)
            return false;
        if (WaitUntil([&] { return listening(); }, std::chrono::seconds(5)))
            return true;
        kill();
    }
    return false;
}

void Ser2net::kill()
{
    // Lets the destructor run after an explicit kill, or without any start.
    if (m_pid < 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    WaitForExit(m_pid, &status, std::chrono::seconds(5));
    m_pid = -1;
    ::unlink(m_pidFile.c_str());
}

} // namespace testsupport
