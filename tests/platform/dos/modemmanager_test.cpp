// ModemManager asked of a private bus: whether it runs (no bus, a bus without it, one where a
// stand-in owns its name, and the same bus once the stand-in has gone), and whether it is what
// holds a real pty that the test holds open exclusively, as a port of one of its modems.
#include "platform/dos/dosmodem.h"

#include "support/modembus.h"
#include "support/pty.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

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
    testsupport::ModemBus bus;
    EXPECT_TRUE(Asked("no bus at the address", false));

    ASSERT_TRUE(bus.StartBus()) << "dbus-daemon is missing (scripts/setup.sh installs dbus)";
    EXPECT_TRUE(Asked("a bus without ModemManager", false));

    ASSERT_TRUE(bus.StartModemManager(PELMAR_FAKE_MODEMMANAGER_SERVICE, {}))
        << "the stand-in did not take the name";
    EXPECT_TRUE(Asked("ModemManager's name owned", true));

    bus.EndModemManager();
    EXPECT_TRUE(testsupport::WaitUntil([] { return DosModemManagerRunning() == FALSE; }, 10s))
        << "the name stayed owned after its owner ended";
    EXPECT_TRUE(Asked("its owner gone", false));
}

// A pty is no USB adapter, so nothing but a modem's port names ModemManager for it; a
// ModemManager that does not answer names nothing.
TEST(ModemManager, HoldsAPortThatOneOfItsModemsNames)
{
    testsupport::PtyPair held;
    testsupport::PtyPair other;
    // Held as ModemManager holds a port: open, with the exclusive flag.
    const int fd = ::open(held.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
    const std::string name = held.slavePath().substr(std::string("/dev/").size()); // "pts/3"

    const auto hold = [](const std::string& device) {
        ULONG ulHold = 99;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(DosQueryModemManagerHold(device.c_str(), &ulHold), NO_ERROR);
        std::cout << device << ": " << ulHold << ", asked in "
                  << std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count()
                  << " us\n";
        return ulHold;
    };
    testsupport::ModemBus bus;
    EXPECT_EQ(hold(held.slavePath()), MMHOLD_NONE) << "no bus";
    ASSERT_TRUE(bus.StartBus());
    EXPECT_EQ(hold(held.slavePath()), MMHOLD_NONE) << "no ModemManager";
    ASSERT_TRUE(bus.StartModemManager(PELMAR_FAKE_MODEMMANAGER_SERVICE, {}));
    EXPECT_EQ(hold(held.slavePath()), MMHOLD_NONE) << "modems on other ports only";
    bus.EndModemManager();
    ASSERT_TRUE(bus.StartModemManager(PELMAR_FAKE_MODEMMANAGER_SERVICE, { "ttyUSB3", name }));
    EXPECT_EQ(hold(held.slavePath()), MMHOLD_MODEM);
    EXPECT_EQ(hold(other.slavePath()), MMHOLD_NONE) << "a port of no modem";
    EXPECT_EQ(hold("/dev/pelmar-missing"), MMHOLD_NONE);
    // One that hangs holds the caller, the window thread, for the bound only.
    bus.EndModemManager();
    ASSERT_TRUE(bus.StartModemManager(PELMAR_FAKE_MODEMMANAGER_SERVICE, { "--silent", name }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(hold(held.slavePath()), MMHOLD_NONE) << "a ModemManager that does not answer";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "waited for longer than 250 ms";
    ULONG ulHold = 0;
    EXPECT_EQ(DosQueryModemManagerHold(nullptr, &ulHold), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryModemManagerHold(held.slavePath().c_str(), nullptr), ERROR_INVALID_PARAMETER);
    ::close(fd);
}

} // namespace
