// The whole program on a real X server with real key presses (xdotool), its device a
// pseudo-terminal whose master plays the station: a typed line goes out and is echoed on the
// screen, Esc sends a break, and F3 ends the program through its normal shutdown.
#include "screen_check.h"

#include "support/pm_fixture.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Runs xdotool and waits for it without dispatching, so that the keys it types are left to the
// program's own message loop.
bool XDoToolAlone(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    int status = 0;
    const pid_t pid = Spawn(args, {}, false);
    return pid > 0 && WaitForExit(pid, &status, 10s) && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// Reads what the station receives while the program goes on, until count bytes have come.
std::string Received(PtyPair& station, size_t count)
{
    std::string got;
    PumpUntil([&] {
        got += station.receive(count - got.size(), 0ms);
        return got.size() >= count;
    });
    return got;
}

TEST(Typing, ALineGoesOutAndIsEchoedEscBreaksAndF3Ends)
{
    XServer server;
    ASSERT_TRUE(server.running()) << server.why();
    TempDir tmp("pelmar-typing");
    PtyPair station;
    station.watchBreaks();
    // A pseudo-terminal has no UART FIFO: extended hardware buffering off.
    WriteFile(tmp.path() / "Pelmar.ini",
        "[Pelmar]\nDevice = \"" + station.slavePath()
            + "\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 "
              "00\n");
    int cBreaksAtStart = 0, cBreaksAfterEsc = 0;
    std::string init, line;
    bool fFocus = false, fEchoShown = false, fBreakShown = false, fF3Typed = false;
    ProgramRun program;
    program.endsItselfWithin = 20s;
    program.atLoop = [&](HWND hwndFrame) {
        const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
        cBreaksAtStart = station.waitForBreaks(1, 5s);
        init = Received(station, 6);
        fFocus = PumpUntil([&] { return PmWidgetOfWindow(hwndView)->hasFocus(); });

        RunWhilePumping({ "xdotool", "type", "--delay", "20", "V" });
        RunWhilePumping({ "xdotool", "key", "Return" });
        line = Received(station, 2);
        fEchoShown = PumpUntil([&] { return ScreenShowsRows(hwndView, 0, { "XZzA1", "V" }); });

        // The break keeps the window thread for about 1.8 s; the mark is painted after it.
        RunWhilePumping({ "xdotool", "key", "Escape" });
        cBreaksAfterEsc = station.waitForBreaks(2, 5s);
        fBreakShown = PumpUntil([&] {
            return ScreenShowsRows(hwndView, 0, { "XZzA1", "V", "[break]" });
        });

        fF3Typed = XDoToolAlone({ "key", "F3" });
    };
    EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
    EXPECT_TRUE(program.fEndedItself) << "F3 did not end the program";
    EXPECT_TRUE(fF3Typed);
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
    EXPECT_EQ(cBreaksAtStart, 1);
    EXPECT_EQ(init, "XZzA1\r");
    EXPECT_TRUE(fFocus) << "the view never had the keyboard";
    EXPECT_EQ(line, "V\r");
    EXPECT_TRUE(fEchoShown) << "the echo did not appear on the screen";
    EXPECT_EQ(cBreaksAfterEsc, 2) << "Esc sent no break";
    EXPECT_TRUE(fBreakShown) << "the break mark did not appear on the screen";
    EXPECT_EQ(station.receive(1, 100ms), "") << "nothing else went out";
}

} // namespace
