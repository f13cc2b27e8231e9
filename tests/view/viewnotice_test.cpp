// The log's notices that wait for the view are handled together, and must leave the view exactly
// as handling them one by one does: the same position, the same pixels.
#include "view_fixture.h"

#include "platform/pm/pmmouse.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace viewtest;

namespace {

// A clearing of the log among the notices: none, one that waits among them, or one that has
// cleared the store while they wait (the station's later lines then start at the top again).
enum class Clear { None, Waiting, Done };

struct Case {
    const char* name;
    ULONG ulLines;
    ULONG ulWidth;
    int cLinesBefore; // handled before the test's notices come
    bool fScrollToTop; // then the user scrolls to the top
    Clear clear;
    int cLines; // lines of the notices that wait
    size_t cchLine;
};

std::string Lines(int first, int count, size_t cch)
{
    std::string text;
    for (int i = first; i < first + count; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        while (line.size() < cch)
            line += char('a' + line.size() % 26);
        text += line.substr(0, cch) + "\r";
    }
    return text;
}

int cNoticesDispatched = 0;
PFNWP pfnUnderCounter = nullptr;

MRESULT CountingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_DRAWLINES || msg == UM_SCROLLUP)
        ++cNoticesDispatched;
    return pfnUnderCounter(hwnd, msg, mp1, mp2);
}

class Notices : public ViewFixture, public ::testing::WithParamInterface<Case> {
protected:
    struct Outcome {
        LONG lVertPos;
        QImage pixels;
    };

    // A fresh view, the case played into it. The notices wait until the last block has come;
    // then they go to the view as the message loop hands them out, or one by one, each sent on
    // its own from an empty queue.
    Outcome Play(bool fTogether)
    {
        const Case& c = GetParam();
        Make(c.ulLines, c.ulWidth);
        Show(400, 200);
        Append(Lines(0, c.cLinesBefore, c.cchLine));
        Pump();
        if (c.fScrollToTop)
            Send(WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, SB_SLIDERPOSITION));
        Pump();
        pfnUnderCounter = WinSubclassWindow(hwndView, CountingProc);
        cNoticesDispatched = 0;
        const std::string text = Lines(1000, c.cLines, c.cchLine);
        for (size_t off = 0; off < text.size(); off += 37) {
            Append(text.substr(off, 37));
            if (off / 37 == 3 && c.clear == Clear::Waiting)
                WinPostMsg(hwndView, UM_CLEARLOG, 0, 0);
            if (off / 37 == 3 && c.clear == Clear::Done)
                ClearLog(hwndView);
        }
        if (!fTogether) {
            std::vector<QMSG> waiting;
            QMSG qmsg;
            while (WinPeekMsg(hab, &qmsg, hwndView, UM_DRAWLINES, UM_SCROLLUP, PM_REMOVE))
                waiting.push_back(qmsg);
            for (const QMSG& m : waiting)
                WinSendMsg(hwndView, m.msg, m.mp1, m.mp2);
        }
        Pump();
        Outcome outcome { Data()->lVertPos, PmWindowPixels(hwndView) };
        TearDown();
        return outcome;
    }
};

TEST_P(Notices, HandledTogetherTheyLeaveTheViewAsOneByOne)
{
    const Outcome oneByOne = Play(false);
    const int cOneByOne = cNoticesDispatched;
    const Outcome together = Play(true);
    EXPECT_LT(cNoticesDispatched, cOneByOne) << "the notices were not taken together";
    EXPECT_EQ(together.lVertPos, oneByOne.lVertPos);
    EXPECT_TRUE(together.pixels == oneByOne.pixels) << "the view shows other pixels";
}

INSTANTIATE_TEST_SUITE_P(Cases, Notices,
    ::testing::Values(Case { "LogFillingUp", 100, 40, 0, false, Clear::None, 60, 30 },
        Case { "FullLogDroppingLines", 100, 40, 150, false, Clear::None, 300, 25 },
        Case { "LinesThatWrap", 100, 30, 120, false, Clear::None, 80, 70 },
        Case { "ViewScrolledBack", 100, 40, 150, true, Clear::None, 40, 30 },
        Case { "ClearingWaitsAmongThem", 100, 40, 150, false, Clear::Waiting, 60, 20 },
        Case { "ClearedWhileTheyWaitALittle", 100, 40, 150, false, Clear::Done, 12, 20 },
        Case { "ClearedWhileTheyWaitMoreThanAWindow", 100, 40, 150, false, Clear::Done, 60, 20 }),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Once every notice has been handled, the view shows what a full repaint from the log shows,
// however the notices and the appends interleaved.
class NoticesAndRepaint : public ViewFixture {
protected:
    ::testing::AssertionResult ScreenIsWhatARepaintShows()
    {
        const QImage shown = PmWindowPixels(hwndView);
        WinInvalidateRect(hwndView, nullptr, FALSE);
        Pump();
        const QImage repainted = PmWindowPixels(hwndView);
        if (shown == repainted)
            return ::testing::AssertionSuccess();
        // The first pixel line that differs tells the view row.
        const qreal dpr = shown.devicePixelRatio();
        int y = 0;
        while (y < shown.height()
            && shown.copy(0, y, shown.width(), 1) == repainted.copy(0, y, shown.width(), 1))
            ++y;
        return ::testing::AssertionFailure()
            << "view row " << Data()->lVertPos + LONG(y / dpr) / Data()->lLineHeight
            << " differs from a repaint";
    }
};

// More notices wait than one run takes along: the rows the run reads must not come from a log
// that the notices behind it have changed again.
TEST_F(NoticesAndRepaint, MoreNoticesThanOneRunTakes)
{
    Make(100, 999); // the blocks wrap once: the picture scrolls less than the window's height
    Show(400, 200);
    Append(Lines(0, 150, 20));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !WinQueryUpdateRect(hwndView, nullptr); }));
    for (int i = 0; i < 1025; ++i)
        Append(std::string(1, char('a' + i % 23)));
    for (const char* block : { "Z1\r", "Z2\r", "Z3\r" })
        Append(block);
    Pump();
    EXPECT_TRUE(ScreenIsWhatARepaintShows());
}

// A click or a drag changes the selection while a flood's notices wait: the rows it redraws
// must not come from a store that those notices, which scroll the picture after it, describe.
TEST_F(NoticesAndRepaint, ASelectionChangedWhileNoticesWait)
{
    Make(100, 100);
    Show(400, 200);
    Append(Lines(0, 150, 20));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !WinQueryUpdateRect(hwndView, nullptr); }));
    const auto at = [](int x, int y) { return MPFROM2SHORT(USHORT(x), USHORT(y)); };
    // A drag selects most of the window's rows.
    Send(WM_BUTTON1DOWN, at(5, 180), MPVOID);
    Send(WM_MOUSEMOVE, at(200, 10), MPVOID);
    Send(WM_BUTTON1UP, at(200, 10), MPVOID);
    Pump();
    ASSERT_TRUE(ScreenIsWhatARepaintShows());
    struct Step {
        const char* name;
        std::vector<std::pair<ULONG, MPARAM>> mouse;
    };
    for (const Step& step : { Step { "a click clears it", { { WM_BUTTON1DOWN, at(5, 100) } } },
             Step { "a drag makes a new one",
                 { { WM_MOUSEMOVE, at(150, 40) }, { WM_BUTTON1UP, at(150, 40) } } } }) {
        SCOPED_TRACE(step.name);
        // Lines that drop as many from the full log: the picture moves up when they are handled.
        Append(Lines(200, 3, 20));
        for (const auto& [msg, mp1] : step.mouse)
            Send(msg, mp1, MPVOID);
        Pump();
        EXPECT_TRUE(ScreenIsWhatARepaintShows());
    }
}

// A reader appending while the window thread handles its notices and paints.
TEST_F(NoticesAndRepaint, AReaderAppendingWhileTheViewFollows)
{
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_NO_FATAL_FAILURE(Make(100, 100));
        Show(400, 200);
        std::atomic<bool> fDone { false };
        std::thread reader([&] {
            const std::string text = Lines(0, 300, 33);
            // Paced as a serial line delivers blocks, so that the view keeps up and handles
            // small runs of notices while the next block arrives.
            for (size_t off = 0; off < text.size(); off += 7 + off % 13) {
                Append(text.substr(off, 7 + off % 13));
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            fDone = true;
        });
        testsupport::PumpUntil([&] { return fDone.load(); });
        reader.join();
        Pump();
        EXPECT_TRUE(ScreenIsWhatARepaintShows());
        TearDown();
    }
}

} // namespace
