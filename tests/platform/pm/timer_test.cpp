// Window timers: WM_TIMER at the interval through the queue, ids per window, stopping, and no
// pile of them when the window thread is busy.
#include "platform/pm/pmtimer.h"
#include "platform/pm/pmwin.h"
#include "support/pm_fixture.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr ULONG UM_MARK = WM_USER + 7;

class Timer : public PmFixture {
protected:
    // The timer messages of hwnd with id in the log.
    size_t Ticks(const MessageLog& log, HWND hwnd, ULONG id)
    {
        size_t c = 0;
        for (const RecordedMsg& m : log.only(WM_TIMER))
            c += m.hwnd == hwnd && m.mp1 == MPARAM(id);
        return c;
    }

    // Dispatches until a message posted now comes out: everything queued before it has been
    // dispatched, and nothing posted after it.
    void DispatchWhatIsQueued(MessageLog& log, HWND hwnd)
    {
        ASSERT_TRUE(WinPostMsg(hwnd, UM_MARK, 0, 0));
        const size_t cMarks = log.only(UM_MARK).size();
        ASSERT_TRUE(WaitUntil([&] {
            QMSG qmsg;
            while (log.only(UM_MARK).size() == cMarks && WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE))
                WinDispatchMsg(hab, &qmsg);
            return log.only(UM_MARK).size() > cMarks;
        }));
    }
};

} // namespace

TEST_F(Timer, PostsTimerMessagesWithItsIdToItsWindow)
{
    MessageLog log;
    const HWND hwnd = CreateRecorderWindow(&log);
    ASSERT_EQ(WinStartTimer(hab, hwnd, 7, 20), 7u);
    EXPECT_TRUE(PumpUntil([&] { return Ticks(log, hwnd, 7) >= 3; }));
    EXPECT_EQ(log.only(WM_TIMER).size(), Ticks(log, hwnd, 7));
    EXPECT_TRUE(WinStopTimer(hab, hwnd, 7));
}

TEST_F(Timer, IdsBelongToTheirWindowAndAStoppedTimerIsSilentAtOnce)
{
    MessageLog log;
    const HWND hwndA = CreateRecorderWindow(&log);
    const HWND hwndB = CreateRecorderWindow(&log);
    ASSERT_EQ(WinStartTimer(hab, hwndA, 1, 5), 1u);
    ASSERT_EQ(WinStartTimer(hab, hwndB, 1, 5), 1u);
    ASSERT_TRUE(PumpUntil([&] { return Ticks(log, hwndA, 1) >= 2 && Ticks(log, hwndB, 1) >= 2; }));

    // Keep the thread busy until A's tick waits in the queue, then stop A: that tick is dropped.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 50)
        QCoreApplication::processEvents();
    EXPECT_TRUE(WinStopTimer(hab, hwndA, 1));
    log.clear();
    DispatchWhatIsQueued(log, hwndB);
    EXPECT_TRUE(PumpUntil([&] { return Ticks(log, hwndB, 1) >= 3; }));
    EXPECT_EQ(Ticks(log, hwndA, 1), 0u) << "a stopped timer went on";

    EXPECT_FALSE(WinStopTimer(hab, hwndA, 1)) << "stopped twice";
    EXPECT_FALSE(WinStopTimer(hab, hwndB, 2)) << "an id never started";
    WinDestroyWindow(hwndB);
    EXPECT_FALSE(WinStopTimer(hab, hwndB, 1)) << "the timer goes with its window";
}

// Ten intervals pass while the thread runs Qt without dispatching (a long paint, a flood of
// posts): one WM_TIMER waits, not ten.
TEST_F(Timer, ABusyThreadFindsOneTimerMessageWaiting)
{
    MessageLog log;
    const HWND hwnd = CreateRecorderWindow(&log);
    ASSERT_EQ(WinStartTimer(hab, hwnd, 3, 5), 3u);
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 50)
        QCoreApplication::processEvents();
    DispatchWhatIsQueued(log, hwnd);
    EXPECT_EQ(Ticks(log, hwnd, 3), 1u);
}

TEST_F(Timer, RefusesWhatIsNoTimerOfAWindow)
{
    MessageLog log;
    const HWND hwnd = CreateRecorderWindow(&log);
    EXPECT_EQ(WinStartTimer(hab, hwnd, 0, 10), 0u) << "id 0";
    EXPECT_EQ(WinStartTimer(hab, 0, 1, 10), 0u) << "no window";
    EXPECT_EQ(WinStartTimer(hab, 0x7FFF0000, 1, 10), 0u) << "a window that does not exist";
    EXPECT_EQ(WinStartTimer(hab + 1, hwnd, 1, 10), 0u) << "another anchor block";
    EXPECT_FALSE(WinStopTimer(hab, hwnd, 1));
}
