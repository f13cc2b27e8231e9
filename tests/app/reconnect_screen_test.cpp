// The whole program on a real X server while its adapter is pulled out and plugged in again: the
// link's two notices appear on the screen, and the new line gets a break and the init string.
#include "screen_check.h"

#include "platform/pm/pmwin.h"
#include "support/pm_fixture.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace std::chrono_literals;
using namespace testsupport;

TEST(ReconnectScreen, TheLostAndTheRestoredLinkShowAndTheNewLineIsStartedAgain)
{
    XServer server;
    ASSERT_TRUE(server.running()) << server.why();
    TempDir tmp("pelmar-reconnect");
    PtyPair station;
    DeviceLink device;
    device.pointTo(station.slavePath());
    // A pseudo-terminal has no UART FIFO: extended hardware buffering off.
    WriteFile(tmp.path() / "Pelmar.ini",
        "[Pelmar]\nDevice = \"" + device.path()
            + "\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 "
              "00\n");
    bool fLost = false;
    bool fRestored = false;
    int cBreaks = 0;
    std::string init;
    ProgramRun program;
    program.atLoop = [&](HWND hwndFrame) {
        const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
        // The echo of the init string that went out at the start comes first.
        PumpUntil([&] { return ScreenShowsRows(hwndView, 0, { "XZzA1" }); });
        station.hangUp();
        device.pointTo(device.path() + "-unplugged");
        fLost = PumpUntil(
            [&] {
                return ScreenShowsRows(hwndView, 0, { "XZzA1", "[link lost]" });
            },
            10s);

        PtyPair again;
        again.watchBreaks();
        device.pointTo(again.slavePath());
        fRestored = PumpUntil(
            [&] {
                return ScreenShowsRows(
                    hwndView, 0, { "XZzA1", "[link lost]", "[link restored]", "XZzA1" });
            },
            10s);
        cBreaks = again.waitForBreaks(1, 5s);
        PumpUntil([&] {
            init += again.receive(6 - init.size(), 0ms);
            return init.size() >= 6;
        });
    };
    EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
    EXPECT_TRUE(fLost) << "\"[link lost]\" did not appear on the screen";
    EXPECT_TRUE(fRestored) << "\"[link restored]\" and the init string did not appear";
    EXPECT_EQ(cBreaks, 1) << "no break on the new line";
    EXPECT_EQ(init, "XZzA1\r") << "the init string did not go out on the new line";
}
