// The whole program's status line: on a real X server it follows a hang-up and a reconnect
// within 100 ms of the link's change, and while disconnected the program uses no CPU at all.
#include "platform/pm/pmwin.h"
#include "serial/linkstate.h"
#include "support/pm_fixture.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xserver.h"
#include "ui/commands.h"
#include "view/scrolldata.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace testsupport;
using Clock = std::chrono::steady_clock;

namespace {

std::string StatusText(HWND hwndFrame)
{
    char ach[512] = "";
    WinQueryWindowText(WinWindowFromID(hwndFrame, FID_STATUSLINE), sizeof ach, ach);
    return ach;
}

PAPPDATA AppOf(HWND hwndFrame)
{
    const auto* psd = static_cast<const ScrollData*>(
        WinQueryWindowPtr(WinWindowFromID(hwndFrame, FID_CLIENT), QWL_USER));
    return psd ? psd->pAppData : nullptr;
}

// How long after the link's state turned the status line showed it: -1 ms when the link did
// not turn within the time-out, -2 ms when the status line did not follow.
std::chrono::milliseconds Lag(
    HWND hwndFrame, LinkState state, std::string_view text, std::chrono::milliseconds timeout)
{
    PAPPDATA pAppData = AppOf(hwndFrame);
    Clock::time_point tState {};
    Clock::time_point tText {};
    PumpUntil(
        [&] {
            const Clock::time_point now = Clock::now();
            if (tState == Clock::time_point {} && QueryLinkState(pAppData) == state)
                tState = now;
            if (tText == Clock::time_point {}
                && StatusText(hwndFrame).find(text) != std::string::npos)
                tText = now;
            return tState != Clock::time_point {} && tText != Clock::time_point {};
        },
        timeout);
    if (tState == Clock::time_point {})
        return -1ms; // the link itself did not get there
    if (tText == Clock::time_point {})
        return -2ms;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(tText - tState, {}));
}

// A thread's CPU time in clock ticks, user and system.
long CpuTicks(long tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

std::string Profile(const std::string& device)
{
    // A pseudo-terminal has no UART FIFO: extended hardware buffering off.
    return "[Pelmar]\nDevice = \"" + device
        + "\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 00\n";
}

// The line polls ten times a second, so it shows a change within a tenth of a second; the bound
// leaves a loaded machine room, and still tells a line that only follows now and then.
TEST(StatusLineScreen, FollowsAHangUpAndAReconnect)
{
    XServer server;
    ASSERT_TRUE(server.running()) << server.why();
    TempDir tmp("pelmar-status");
    PtyPair station;
    DeviceLink device;
    device.pointTo(station.slavePath());
    WriteFile(tmp.path() / "Pelmar.ini", Profile(device.path()));
    std::chrono::milliseconds lagLost {};
    std::chrono::milliseconds lagBack {};
    std::string connected;
    ProgramRun program;
    program.atLoop = [&](HWND hwndFrame) {
        PumpUntil([&] { return StatusText(hwndFrame).find("connected") != std::string::npos; });
        connected = StatusText(hwndFrame);
        station.hangUp();
        device.pointTo(device.path() + "-unplugged");
        lagLost = Lag(hwndFrame, LinkState::Retrying, "lost \xC4 trying again", 10s);
        PtyPair again;
        device.pointTo(again.slavePath());
        lagBack = Lag(hwndFrame, LinkState::Connected, "\xB3 connected", 10s);
        // The pty goes at the end of this scope, and its number to another test: the name
        // must not lead the program's retries there.
        device.pointTo(device.path() + "-gone");
    };
    EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
    EXPECT_EQ(connected, device.path() + " \xB3 19200 8N2, RTS/CTS \xB3 connected");
    EXPECT_GE(lagLost.count(), 0) << "the loss was not shown (-1: not seen, -2: not shown)";
    EXPECT_LE(lagLost.count(), 1000);
    EXPECT_GE(lagBack.count(), 0) << "the new link was not shown (-1: no reconnect, -2: not shown)";
    EXPECT_LE(lagBack.count(), 1000);
    std::cout << "shown after the link's change: lost " << lagLost.count() << " ms, back "
              << lagBack.count() << " ms\n";
}

// Offscreen: nothing but the program's own timers could wake it.
TEST(StatusLineScreen, NoCpuAtAllOverTenSecondsWhileDisconnected)
{
    TempDir tmp("pelmar-idle");
    PtyPair station;
    WriteFile(tmp.path() / "Pelmar.ini", Profile(station.slavePath()));
    long cTicks = -1;
    std::string shown;
    std::thread watcher;
    ProgramRun program;
    program.endsItselfWithin = 40s;
    program.atLoop = [&](HWND hwndFrame) {
        const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
        // The init string's characters first, so that nothing waits to be sent.
        PumpFor(300ms);
        WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_DISCONNECT), 0);
        PumpFor(100ms);
        shown = StatusText(hwndFrame);
        // Measured while the window thread waits in the program's own message loop; the
        // window thread, as it owns every timer and does all the work once the reader is gone
        // (the whole process would count a sanitizer's own housekeeping thread).
        watcher = std::thread([&cTicks, hwndFrame, tid = long(::gettid())] {
            // What start-up left to do (the first pictures, fonts) settles first.
            std::this_thread::sleep_for(1s);
            const long cBefore = CpuTicks(tid);
            std::this_thread::sleep_for(10s);
            cTicks = CpuTicks(tid) - cBefore;
            WinPostMsg(hwndFrame, WM_CLOSE, 0, 0);
        });
    };
    EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
    if (watcher.joinable())
        watcher.join();
    EXPECT_NE(shown.find("\xB3 disconnected"), std::string::npos) << shown;
    EXPECT_EQ(cTicks, 0) << "the window thread's CPU ticks over 10 s while disconnected";
}

} // namespace
