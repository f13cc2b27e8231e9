// The whole program on a real X server, its device a pseudo-terminal whose peer sends lines as a
// command station would: the lines appear on the screen, glyph by glyph, and the mouse wheel
// scrolls back through them.
#include "platform/pm/pmqt.h"
#include "platform/pm/pmtest.h"
#include "platform/pm/pmwin.h"
#include "support/pm_fixture.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/screen.h"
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

// Whether the screen, as the X server holds it, shows rows first .. last of the log with the
// text Line(row) in the view's cells.
bool ScreenShows(HWND hwndView, int first, int last)
{
    for (int row = first; row <= last; ++row)
        if (!ScreenShowsRow(hwndView, ULONG(row), Line(row)))
            return false;
    return true;
}

TEST(Screen, LinesFromTheStationAppearOnTheScreenAndTheWheelScrollsBack)
{
    XServer server;
    ASSERT_TRUE(server.running()) << server.why();
    TempDir tmp("pelmar-screen");
    PtyPair station;
    // A pseudo-terminal has no UART FIFO: extended hardware buffering off.
    WriteFile(tmp.path() / "Pelmar.ini",
        "[Pelmar]\nDevice = \"" + station.slavePath()
            + "\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 "
              "00\n");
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
