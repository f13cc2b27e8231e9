#include "platform/pm/pmwin.h"
#include "support/pm_fixture.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "view/logbuffer.h"
#include "view/scrolldata.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The program runs with argv[0] inside a fresh directory, so that its profile lies there; the
// profile names a device that no machine has, so the link fails at once and never touches a
// real port.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(tmp.path() / "Pelmar.ini") << "[Pelmar]\nDevice = \"ttyNoSuchPort\"\n";
    }

    int Run(std::vector<std::string> args = {})
    {
        return program.run((tmp.path() / "pelmar").string(), std::move(args));
    }

    testsupport::TempDir tmp { "pelmar-startup" };
    testsupport::ProgramRun program;
};

TEST_F(Startup, ShowsTheTitledFrameWithBothScrollBarsAndEndsWithZeroWhenClosed)
{
    std::string title;
    bool fVisible = false, fVertBar = false, fHorzBar = false;
    program.atLoop = [&](HWND hwndFrame) {
        char szTitle[100] = "";
        WinQueryWindowText(hwndFrame, sizeof szTitle, szTitle);
        title = szTitle;
        fVisible = WinIsWindowVisible(hwndFrame);
        fVertBar = WinWindowFromID(hwndFrame, FID_VERTSCROLL) != 0;
        fHorzBar = WinWindowFromID(hwndFrame, FID_HORZSCROLL) != 0;
    };

    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(program.fReachedLoop);
    EXPECT_EQ(title, "Pelmar version 0.8 by Marlowin");
    EXPECT_TRUE(fVisible);
    EXPECT_TRUE(fVertBar);
    EXPECT_TRUE(fHorzBar);
    ASSERT_EQ(program.boxes.size(), 1u);
    EXPECT_EQ(program.boxes[0].text,
        "Couldn't open 'ttyNoSuchPort'\nNo such device: is the adapter plugged in?");
    EXPECT_TRUE(program.boxes[0].fFrameVisible) << "the link starts after the frame is shown";
}

// The first window shows a whole line of the log in its font and about 25 rows; a line wider
// than the screen gives a window as wide as the screen allows.
TEST_F(Startup, TheFirstWindowShowsAWholeLineAndAbout25Rows)
{
    for (const ULONG ulWidth : { 30u, 100u }) {
        SCOPED_TRACE(ulWidth);
        ScrollData sd {};
        LONG cxScreen = 0;
        program.atLoop = [&](HWND hwndFrame) {
            const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
            sd = *static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
            cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXFULLSCREEN);
        };
        EXPECT_EQ(Run({ "500", std::to_string(ulWidth) }), 0);
        ASSERT_GT(sd.lCharWidth, 0);
        EXPECT_EQ(sd.lVisibleRows, 25);
        if (LONG(ulWidth) * sd.lCharWidth < cxScreen - 40) {
            EXPECT_EQ(sd.lVisibleCols, LONG(ulWidth));
        } else {
            EXPECT_LE(sd.usClientWidth, cxScreen) << "wider than the screen";
            EXPECT_GE(sd.usClientWidth, cxScreen - 40) << "not as wide as the screen allows";
        }
    }
}

TEST_F(Startup, UsageIsShownBeforeTheFrameIsVisibleAndStartUpGoesOn)
{
    EXPECT_EQ(Run({ "abc" }), 0);
    ASSERT_FALSE(program.boxes.empty());
    EXPECT_TRUE(program.boxes.front().text.starts_with("Command syntax:"));
    EXPECT_FALSE(program.boxes.front().fFrameVisible);
    EXPECT_TRUE(program.fReachedLoop);
}

// The view is subclassed before the link starts: the init string it posts after the break is
// echoed and sent as a typed line, and so is what the user types.
TEST(StartupLink, TheInitStringAndTypedLinesGoOutThroughTheView)
{
    using namespace std::chrono_literals;
    testsupport::TempDir tmp { "pelmar-startup" };
    testsupport::PtyPair station;
    station.watchBreaks();
    std::ofstream(tmp.path() / "Pelmar.ini")
        << "[Pelmar]\nDevice = \"" << station.slavePath()
        << "\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 00\n";
    int cBreaks = 0;
    std::string init, typed, echo;
    testsupport::ProgramRun program;
    program.atLoop = [&](HWND hwndFrame) {
        cBreaks = station.waitForBreaks(1, 5s);
        init = station.receive(6);
        const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
        for (char c : std::string("V\r"))
            WinPostMsg(hwndView, WM_CHAR, MPFROMSHORT(KC_CHAR), MPFROMSHORT(UCHAR(c)));
        testsupport::PumpFor(0ms);
        typed = station.receive(2);
        const auto* psd = static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
        char ach[LOG_WIDTH_MAX + 1];
        for (ULONG row = 0; row < 2; ++row)
            echo += std::string(ach, QueryLogText(psd->pAppData, row, 0, ach, sizeof ach)) + "|";
    };
    EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
    EXPECT_EQ(cBreaks, 1);
    EXPECT_EQ(init, "XZzA1\r");
    EXPECT_EQ(typed, "V\r");
    EXPECT_EQ(echo, "XZzA1|V|");
}

} // namespace
