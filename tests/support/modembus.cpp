/*
 * Runs a private bus daemon and a second program on it, with the environment's system bus address
 * pointing into the fixture's own folder. StartBus() has to succeed before StartModemManager(),
 * whose program is handed that address. Each start waits up to ten seconds for a sign in the
 * folder: the socket, or a file that begins with "ready". The destructor ends both in reverse
 * order, then restores the environment.
 */
#include "support/modembus.h"

#include "support/process.h"
#include "support/wait.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

using namespace std::chrono_literals;

namespace testsupport {

namespace {

// Both run under timeout, which ends them should the test die and passes SIGTERM on.
void End(pid_t& pid)
{
    // Lets End() be called twice, and keeps kill() from a pid of 0 or -1, which would signal many
    // processes.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    if (!WaitForExit(pid, &status, 10s)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    pid = -1;
}

} // namespace

ModemBus::ModemBus()
    : m_strAddress("unix:path=" + (m_tmp.path() / "bus").string())
{
    // NOLINTNEXTLINE(concurrency-mt-unsafe): tests set the environment before any thread asks
    if (const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        // Copied, as the setenv() below may invalidate the pointer.
        m_strSaved = saved;
        m_fSaved = true;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_strAddress.c_str(), 1);
}

ModemBus::~ModemBus()
{
    End(m_pidModemManager);
    End(m_pidBus);
    if (m_fSaved)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_strSaved.c_str(), 1);
    else
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

bool ModemBus::StartBus()
{
    m_pidBus = Spawn({ "timeout", "300", "dbus-daemon", "--session", "--nofork", "--nopidfile",
        "--address=" + m_strAddress });
    const std::filesystem::path socket = m_tmp.path() / "bus";
    return m_pidBus > 0 && WaitUntil([&] { return std::filesystem::exists(socket); }, 10s);
}

bool ModemBus::StartModemManager(
    const std::string& strProgram, const std::vector<std::string>& ports)
{
    const std::string ready = (m_tmp.path() / "ready").string();
    // A file left by an earlier start would pass for the new program's answer.
    std::filesystem::remove(ready);
    // The second "sh" is $0 and ready is $1; the shift leaves the program, address and ports. exec
    // keeps the pid, so End() signals timeout itself.
    std::vector<std::string> args { "sh", "-c", "r=$1; shift; exec timeout 300 \"$@\" >\"$r\"",
        "sh", ready, strProgram, m_strAddress };
    args.insert(args.end(), ports.begin(), ports.end());
    m_pidModemManager = Spawn(args);
    return m_pidModemManager > 0
        && WaitUntil([&] { return ReadFile(ready).starts_with("ready"); }, 10s);
}

void ModemBus::EndModemManager()
{
    End(m_pidModemManager);
}

} // namespace testsupport
