// The message queue: posting from threads, sending, paints, WM_QUIT, waking a waiting loop.
#include "platform/pm/pmwin.h"
#include "seams/pmtest.h"
#include "support/flood.h"
#include "support/pm_fixture.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;

namespace {

class Queue : public PmFixture { };

TEST(WindowSystemLifetime, StartsAndEndsRepeatedlyWithOneApplicationAtATime)
{
    for (int round = 0; round < 3; ++round) {
        HAB hab = WinInitialize(0);
        ASSERT_NE(hab, 0u);
        EXPECT_EQ(WinInitialize(0), 0u) << "a second start must fail while one runs";
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        EXPECT_EQ(WinCreateMsgQueue(hab, 0), 0u);
        MessageLog log;
        EXPECT_NE(CreateRecorderWindow(&log), 0u);
        EXPECT_TRUE(WinDestroyMsgQueue(hmq));
        // A window left over is destroyed with the window system.
        EXPECT_TRUE(WinTerminate(hab));
        EXPECT_EQ(QApplication::instance(), nullptr);
        EXPECT_EQ(log.only(WM_DESTROY).size(), 1u);
        EXPECT_FALSE(WinTerminate(hab));
    }
}

// Qt aborts the process when it cannot open its display; the window system reports it instead.
TEST(WindowSystemLifetime, FailsWithoutADisplayInsteadOfAborting)
{
    auto saved = [](const char* name) { return std::getenv(name) ? std::getenv(name) : ""; };
    const std::string platform = saved("QT_QPA_PLATFORM");
    const std::string display = saved("DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    struct Case {
        const char* name;
        const char* display; // nullptr: unset
    };
    for (Case c : { Case { "no DISPLAY", nullptr }, Case { "no server behind it", ":4711" },
             Case { "not a display name", "nonsense" } }) {
        SCOPED_TRACE(c.name);
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        EXPECT_EQ(WinInitialize(0), 0u);
    }
    if (display.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    HAB hab = WinInitialize(0);
    EXPECT_NE(hab, 0u) << "a failed start leaves the window system startable";
    WinTerminate(hab);
}

TEST_F(Queue, PostsFromTwoThreadsArriveCompleteAndEachInOrder)
{
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    ASSERT_NE(hwnd, 0u);
    constexpr int kEach = 5000;
    auto poster = [hwnd](ULONG msg) {
        for (int i = 0; i < kEach; ++i)
            ASSERT_TRUE(WinPostMsg(hwnd, msg, MPARAM(i), 0));
    };
    std::thread a(poster, WM_USER + 1);
    std::thread b(poster, WM_USER + 2);
    ASSERT_TRUE(PumpUntil([&] { return log.all().size() >= 2 * kEach; }));
    a.join();
    b.join();
    for (ULONG msg : { WM_USER + 1, WM_USER + 2 }) {
        auto got = log.only(msg);
        ASSERT_EQ(got.size(), size_t(kEach));
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(got[i].mp1, MPARAM(i)) << "message " << msg << " out of order at " << i;
    }
}

TEST_F(Queue, WinGetMsgSleepsUntilAnotherThreadPosts)
{
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    std::atomic<bool> posted { false };
    int idleCalls = 0;
    std::thread poster;
    PmSetIdleHook([&] {
        if (++idleCalls == 1)
            poster = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                posted = true;
                WinPostMsg(hwnd, WM_USER, 7, 0);
            });
    });
    QMSG qmsg;
    ASSERT_TRUE(WinGetMsg(hab, &qmsg, 0, 0, 0));
    poster.join();
    EXPECT_TRUE(posted.load());
    EXPECT_EQ(qmsg.hwnd, hwnd);
    EXPECT_EQ(qmsg.msg, WM_USER);
    EXPECT_EQ(qmsg.mp1, 7u);
    // The thread was woken by the post, not by polling: it waited in one piece.
    EXPECT_LE(idleCalls, 3);
}

TEST_F(Queue, QtKeepsRunningDuringAFloodOfPosts)
{
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    // A backlog that takes the loop far longer than the timer's delay to work through.
    constexpr int kBacklog = 200000;
    for (int i = 0; i < kBacklog; ++i)
        ASSERT_TRUE(WinPostMsg(hwnd, WM_USER, 0, 0));
    // Stands for input and repaints: Qt work that only runs when the loop lets Qt run.
    bool timerRan = false;
    QTimer::singleShot(1, [&] { timerRan = true; });
    QMSG qmsg;
    int taken = 0;
    while (!timerRan && taken < kBacklog) {
        ASSERT_TRUE(WinGetMsg(hab, &qmsg, 0, 0, 0));
        ++taken;
    }
    EXPECT_TRUE(timerRan);
    EXPECT_LT(taken, kBacklog) << "Qt ran only once the queue was empty";
}

TEST_F(Queue, PostRules)
{
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    EXPECT_FALSE(WinPostMsg(0x7FFFFFF0u, WM_USER, 0, 0)) << "no such window";

    BOOL fromThread = TRUE;
    std::thread([&] { fromThread = WinPostMsg(0, WM_QUIT, 0, 0); }).join();
    EXPECT_FALSE(fromThread) << "only the window thread posts to the queue itself";

    // Numbers above the 16-bit range are the layer's own: the program cannot forge them.
    EXPECT_TRUE(WinPostMsg(0, 0xFFFF, 0, 0));
    EXPECT_FALSE(WinPostMsg(0, 0xFFFF0000u, 0, 0));
    EXPECT_FALSE(WinPostMsg(hwnd, 0xFFFFFFFFu, 0, 0));
    QMSG queued;
    ASSERT_TRUE(WinPeekMsg(hab, &queued, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(queued.msg, 0xFFFFu);

    // A message already queued for a window that is destroyed is dropped.
    ASSERT_TRUE(WinPostMsg(hwnd, WM_USER, 1, 0));
    ASSERT_TRUE(WinDestroyWindow(hwnd));
    EXPECT_FALSE(WinPostMsg(hwnd, WM_USER, 2, 0));
    QMSG qmsg;
    EXPECT_FALSE(WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_TRUE(log.only(WM_USER).empty());
}

TEST_F(Queue, PeekLooksWithoutTakingUnlessAskedTo)
{
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    QMSG qmsg;
    EXPECT_FALSE(WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE)) << "empty queue: no wait";
    WinPostMsg(hwnd, WM_USER, 1, 0);
    WinPostMsg(hwnd, WM_USER, 2, 0);
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(qmsg.mp1, 1u);
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.mp1, 1u);
    ASSERT_TRUE(WinGetMsg(hab, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.mp1, 2u);
    EXPECT_TRUE(log.all().empty()) << "taking a message does not dispatch it";
}

// A window procedure takes what waits for it: the first message for that window in the range,
// wherever it waits, the others left in their order, and nothing else runs meanwhile.
TEST_F(Queue, AFilteredPeekTakesTheFirstMatchWhereverItWaits)
{
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    HWND hwndOther = CreateRecorderWindow(&log);
    WinPostMsg(hwnd, WM_USER + 1, 1, 0);
    WinPostMsg(hwndOther, WM_USER + 2, 2, 0);
    WinPostMsg(hwnd, WM_USER + 5, 3, 0);
    WinPostMsg(hwnd, WM_USER + 2, 4, 0);
    bool qtRan = false;
    QTimer::singleShot(0, [&] { qtRan = true; });
    QMSG qmsg;
    std::vector<MPARAM> taken;
    while (WinPeekMsg(hab, &qmsg, hwnd, WM_USER + 2, WM_USER + 5, PM_REMOVE))
        taken.push_back(qmsg.mp1);
    EXPECT_EQ(taken, (std::vector<MPARAM> { 3, 4 }));
    EXPECT_FALSE(qtRan) << "a filtered peek let Qt run";
    std::vector<MPARAM> rest;
    while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE))
        rest.push_back(qmsg.mp1);
    EXPECT_EQ(rest, (std::vector<MPARAM> { 1, 2 }));
}

TEST_F(Queue, SendIsSynchronousAndOvertakesPosts)
{
    static std::vector<ULONG> order;
    order.clear();
    auto proc = [](HWND, ULONG msg, MPARAM mp1, MPARAM) -> MRESULT {
        if (msg >= WM_USER)
            order.push_back(msg);
        return msg == WM_USER + 2 ? mp1 * 2 : 0;
    };
    ASSERT_TRUE(WinRegisterClass(hab, "SendTest", proc, 0, 0));
    HWND hwnd = WinCreateWindow(
        HWND_DESKTOP, "SendTest", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(hwnd, 0u);
    WinPostMsg(hwnd, WM_USER + 1, 0, 0);
    EXPECT_EQ(WinSendMsg(hwnd, WM_USER + 2, 21, 0), 42u);
    EXPECT_EQ(order, std::vector<ULONG>({ WM_USER + 2 }));
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order.back(), WM_USER + 1);
    WinDestroyWindow(hwnd);
}

TEST_F(Queue, InvalidWindowGetsOnePaintAfterThePostedMessages)
{
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    WinPostMsg(hwnd, WM_USER, 1, 0);
    ASSERT_TRUE(WinInvalidateRect(hwnd, nullptr, FALSE));
    WinPostMsg(hwnd, WM_USER, 2, 0);
    PumpFor(std::chrono::milliseconds(50));
    std::vector<ULONG> seen;
    for (const auto& m : log.all())
        if (m.msg == WM_USER || m.msg == WM_PAINT)
            seen.push_back(m.msg);
    // The recorder leaves WM_PAINT to WinDefWindowProc, which validates: no second paint.
    EXPECT_EQ(seen, std::vector<ULONG>({ WM_USER, WM_USER, WM_PAINT }));
}

// Another thread posts every 40 us and each message takes 50 us, so the queue never drains; a
// window that becomes invalid meanwhile is still painted within a display frame or so.
TEST_F(Queue, AnInvalidWindowIsPaintedWhileAnotherThreadFloodsTheQueue)
{
    static int s_handled;
    static int s_handledAtInvalidate;
    static int s_handledAtPaint;
    s_handled = 0;
    s_handledAtInvalidate = -1;
    s_handledAtPaint = -1;
    auto proc = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_PAINT && s_handledAtPaint < 0)
            s_handledAtPaint = s_handled;
        if (msg != WM_USER)
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        BusyFor(std::chrono::microseconds(50));
        if (++s_handled == 200) {
            s_handledAtInvalidate = s_handled;
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    };
    ASSERT_TRUE(WinRegisterClass(hab, "FloodTest", proc, 0, 0));
    const HWND hwnd = WinCreateWindow(
        HWND_DESKTOP, "FloodTest", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
    PostFlood flood(hwnd, WM_USER, std::chrono::microseconds(40), std::chrono::seconds(5));
    QMSG qmsg;
    while (s_handledAtPaint < 0 && !flood.ranOut() && WinGetMsg(hab, &qmsg, 0, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    const bool paintedDuringFlood = !flood.ranOut();
    flood.stop();
    ASSERT_GE(s_handledAtInvalidate, 0);
    EXPECT_TRUE(paintedDuringFlood) << "the paint waited for the flood to end";
    // 50 ms worth of messages: the paint came after at most that much handling.
    EXPECT_LT(s_handledAtPaint - s_handledAtInvalidate, 1000);
    RecordProperty("MessagesBeforePaint", s_handledAtPaint - s_handledAtInvalidate);
    WinDestroyWindow(hwnd);
}

TEST_F(Queue, QuitEndsTheMessageLoopWhereverItWasPosted)
{
    struct Case {
        const char* name;
        ULONG msg; // posted to the window
        HWND hwndQuit; // where WM_QUIT is expected to have been posted: 0 the queue itself
    };
    MessageLog log;
    HWND hwnd = CreateRecorderWindow(&log);
    for (const Case& c : { Case { "close, whose default posts quit to the queue", WM_CLOSE, 0 },
             Case { "quit posted to a window, as the exit command does", WM_QUIT, hwnd } }) {
        SCOPED_TRACE(c.name);
        log.clear();
        ASSERT_TRUE(WinPostMsg(hwnd, c.msg, 0, 0));
        // A quit that never comes fails the case instead of hanging it.
        QTimer backstop;
        backstop.setSingleShot(true);
        QObject::connect(&backstop, &QTimer::timeout, [] { WinPostMsg(0, WM_QUIT, 0, 0); });
        backstop.start(5000);
        QMSG qmsg;
        int dispatched = 0;
        while (WinGetMsg(hab, &qmsg, 0, 0, 0)) {
            WinDispatchMsg(hab, &qmsg);
            ASSERT_LT(++dispatched, 100);
        }
        EXPECT_EQ(qmsg.msg, WM_QUIT);
        EXPECT_EQ(qmsg.hwnd, c.hwndQuit);
        EXPECT_TRUE(log.only(WM_QUIT).empty()) << "quit is not dispatched";
    }
}

} // namespace
