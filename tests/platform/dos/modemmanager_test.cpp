// Whether ModemManager runs, asked of a private bus: no bus, a bus without ModemManager, one
// where a stand-in owns its name, and the same bus once the stand-in has gone.
#include "platform/dos/dosmodem.h"

#include "support/process.h"
#include "support/tempdir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sys/wait.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Started under timeout, which ends it should the test die and passes SIGTERM on.
class Process {
public:
    explicit Process(pid_t pid)
        : m_pid(pid)
    {
    }
    ~Process() { end(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    pid_t pid() const { return m_pid; }
    void end()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        if (!testsupport::WaitForExit(m_pid, &status, 10s)) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid;
};

bool Asked(const char* what, bool expected)
{
    const auto start = std::chrono::steady_clock::now();
    const bool running = DosModemManagerRunning() != FALSE;
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::cout << what << ": " << (running ? "running" : "not running") << ", asked in "
              << took.count() << " us\n";
    EXPECT_LT(took, 2s) << what << ": the bus's answer is waited for 250 ms at most";
    return running == expected;
}

TEST(ModemManager, RunningWhenItsNameHasAnOwnerOnTheSystemBus)
{
    testsupport::TempDir tmp { "pelmar-bus" };
    const std::string socket = (tmp.path() / "bus").string();
    const std::string address = "unix:path=" + socket;
    const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string savedValue = saved ? saved : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);

    EXPECT_TRUE(Asked("no bus at the address", false));

    Process bus(testsupport::Spawn({ "timeout", "300", "dbus-daemon", "--session", "--nofork",
        "--nopidfile", "--address=" + address }));
    ASSERT_GT(bus.pid(), 0) << "dbus-daemon is missing (scripts/setup.sh installs dbus)";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(socket); }, 10s));
    EXPECT_TRUE(Asked("a bus without ModemManager", false));

    const std::string ready = (tmp.path() / "ready").string();
    Process modemManager(testsupport::Spawn({ "sh", "-c", "exec timeout 300 \"$0\" \"$1\" >\"$2\"",
        PELMAR_FAKE_MODEMMANAGER_SERVICE, address, ready }));
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::ReadFile(ready).starts_with("ready"); }, 10s))
        << "the stand-in did not take the name";
    EXPECT_TRUE(Asked("ModemManager's name owned", true));

    modemManager.end();
    EXPECT_TRUE(testsupport::WaitUntil([] { return DosModemManagerRunning() == FALSE; }, 10s))
        << "the name stayed owned after its owner ended";
    EXPECT_TRUE(Asked("its owner gone", false));

    if (saved)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", savedValue.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

} // namespace
