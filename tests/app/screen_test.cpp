// The whole program on a real X server, its device a pseudo-terminal whose peer sends lines as a
// command station would: the lines appear on the screen, glyph by glyph, and the mouse wheel
// scrolls back through them.
#include "screen_check.h"

#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "seams/pmtest.h"
#include "support/pm_fixture.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xserver.h"
#include "view/scrolldata.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

std::string Line(int i)
{
    return "L " + std::to_string(i) + " 64 1 f 0 0 0 0 \xDB\xB0 loco " + std::to_string(i);
}

bool ScreenShows(HWND hwndView, int first, int last)
{
    std::vector<std::string> texts;
    for (int row = first; row <= last; ++row)
        texts.push_back(Line(row));
    return ScreenShowsRows(hwndView, first, texts);
}

TEST(Screen, LinesFromTheStationAppearOnTheScreenAndTheWheelScrollsBack)
{
    XServer server;
    ASSERT_TRUE(server.running()) << server.why();
    TempDir tmp("pelmar-screen");
    PtyPair station;
    // A pseudo-terminal has no UART FIFO: extended hardware buffering off. Without an init
    // string, whose echo would come first, the station's lines fill the log from its first row.
    WriteFile(tmp.path() / "Pelmar.ini",
        "[Pelmar]\nDevice = \"" + station.slavePath()
            + "\"\nInitstring = \"\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 "
              "00 00 00 10 00 00 00\n");
    constexpr int kLines = 60;
    bool shown = false;
    bool wheeled = false;
    LONG lPosAtEnd = -1;
    LONG lPosAfterWheel = -1;
    LONG wheelLines = 0;
    ProgramRun program;
    program.atLoop = [&](HWND hwndFrame) {
        // The link has started, its break and flushes are over: the station speaks.
        std::string text;
        for (int i = 0; i < kLines; ++i)
            text += Line(i) + "\r";
        station.send(text);
        const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
        const auto* psd = static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
        // The view follows the text to its end: the last line sits above the empty last row.
        shown = PumpUntil(
            [&] {
                return psd->lVertPos > 0
                    && ScreenShows(hwndView, kLines - psd->lVisibleRows + 1, kLines - 1);
            },
            std::chrono::seconds(10));
        lPosAtEnd = psd->lVertPos;
        // One notch of the wheel over the view scrolls back by the wheel's lines.
        QWidget* view = PmWidgetOfWindow(hwndView);
        const QPoint centre = view->mapToGlobal(view->rect().center());
        ASSERT_TRUE(RunWhilePumping({ "xdotool", "mousemove", std::to_string(centre.x()),
            std::to_string(centre.y()), "click", "4" }));
        wheeled = PumpUntil([&] {
            return psd->lVertPos < lPosAtEnd
                && ScreenShows(hwndView, int(psd->lVertPos), int(psd->lVertPos) + 5);
        });
        lPosAfterWheel = psd->lVertPos;
        wheelLines = QGuiApplication::styleHints()->wheelScrollLines();
    };
    EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
    EXPECT_TRUE(shown) << "the lines did not appear on the screen";
    EXPECT_TRUE(wheeled) << "the wheel did not scroll back";
    EXPECT_EQ(lPosAfterWheel, lPosAtEnd - wheelLines);
}

} // namespace
