// The message box, the alarm and the task title.
#include "platform/pm/pmwin.h"
#include "seams/pmtest.h"
#include "support/flood.h"
#include "support/pm_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <cstring>
#include <iostream>

using namespace testsupport;

namespace {

// Checks the message box in two ways: against the fixture's hooks, which record what would be
// shown in boxes and alarms, and against a real QMessageBox once a test has cleared the hook.
// WinMessageBox blocks in a nested event loop, so a test with a real box must arrange its closing
// beforehand, by a timer or a queued message that finds the box among the top-level widgets. What
// that code saw is kept in variables and checked after the box has returned. The tests on queued
// messages cover which of them the nested loop dispatches and which it leaves alone.
class Box : public PmFixture { };

TEST_F(Box, HooksSeeWhatWouldBeShown)
{
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Couldn't open 'COM2'", "Pelmar", 0,
                  MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_MOVEABLE),
        MBID_OK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Couldn't open 'COM2'");
    EXPECT_EQ(boxes[0].caption, "Pelmar");
    // The style arrives unchanged as the sum of its flags: 0x20 for the exclamation icon, 0x1000
    // for system modal and 0x4000 for moveable make 0x5020, and MB_OK adds 0.
    EXPECT_EQ(boxes[0].flStyle, 0x5020u);
    EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_ERROR));
    EXPECT_EQ(alarms, std::vector<ULONG>({ WA_ERROR }));
}

TEST_F(Box, TaskTitleIsTheProgramNameBeforeAFrameExists)
{
    char title[260];
    EXPECT_EQ(WinQueryTaskTitle(0, title, sizeof title), 0u);
    EXPECT_STREQ(title, "pm_box_test");
    // The size counts the terminating null, so a buffer of 4 takes three characters, and a title
    // that was cut still returns 0.
    EXPECT_EQ(WinQueryTaskTitle(0, title, 4), 0u);
    EXPECT_STREQ(title, "pm_");
}

// While a real box waits for the user, messages posted before and during it still arrive.
TEST_F(Box, PostedMessagesKeepArrivingWhileARealBoxIsOpen)
{
    // An empty hook takes the fixture's recorder away, so that WinMessageBox opens a real box and
    // does not return until that is closed.
    PmSetMessageBoxHook({});
    // The window procedure is a plain function pointer, so its lambda can capture nothing and
    // shares its results with the test through statics. They outlive the test, which is why those
    // that steer or count are reset before use.
    static HWND s_hwnd;
    static std::vector<ULONG> s_seen;
    static QString s_text;
    static QString s_caption;
    static bool s_lookRight;
    s_lookRight = false;
    s_seen.clear();
    auto proc = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_USER) {
            s_seen.push_back(msg);
            WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "line one\nline two", "Caption", 0,
                MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
            // Reached only when the box has closed. A WM_USER + 1 recorded before this entry was
            // therefore dispatched by the box's own loop.
            s_seen.push_back(WM_USER + 100);
            return 0;
        }
        if (msg == WM_USER + 1) {
            s_seen.push_back(msg);
            // Close the box from the message that was queued behind the one that opened it.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    s_text = box->text();
                    s_caption = box->windowTitle();
                    // The looks are read before accept(), while the box is still open, and are
                    // checked later in the test body.
                    s_lookRight = box->icon() == QMessageBox::Warning && box->buttons().size() == 1
                        && box->standardButtons() == QMessageBox::Ok
                        && box->windowModality() == Qt::ApplicationModal
                        && box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                    box->accept();
                }
            return 0;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    };
    ASSERT_TRUE(WinRegisterClass(hab, "BoxTest", proc, 0, 0));
    s_hwnd = WinCreateWindow(
        HWND_DESKTOP, "BoxTest", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    // Both messages are queued before anything is pumped: the first opens the box, and the second
    // is already waiting behind it.
    WinPostMsg(s_hwnd, WM_USER, 0, 0);
    WinPostMsg(s_hwnd, WM_USER + 1, 0, 0);
    // A safety net so that a box that never closes fails the test instead of hanging it.
    QTimer::singleShot(5000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->reject();
    });
    ASSERT_TRUE(PumpUntil([] { return s_seen.size() == 3; }));
    // The order is the proof. Had the second message waited for the box to close, WM_USER + 100
    // would stand before WM_USER + 1.
    EXPECT_EQ(s_seen, std::vector<ULONG>({ WM_USER, WM_USER + 1, WM_USER + 100 }));
    EXPECT_EQ(s_text, QStringLiteral("line one\nline two"));
    EXPECT_EQ(s_caption, QStringLiteral("Caption"));
    EXPECT_TRUE(s_lookRight) << "a modal warning box on top, with one OK button";
    WinDestroyWindow(s_hwnd);
}

// Another thread posts every 40 us and each message takes 50 us: the queue never drains, and
// still the box gets its timers and closes on one.
TEST_F(Box, ClosesOnItsTimerWhileAnotherThreadFloodsTheQueue)
{
    PmSetMessageBoxHook({});
    static int s_handled;
    s_handled = 0;
    auto proc = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg != WM_USER)
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        // Handling takes longer than the interval between posts: 25,000 messages a second come in
        // and at most 20,000 are handled, so the backlog grows for as long as the flood lasts.
        BusyFor(std::chrono::microseconds(50));
        ++s_handled;
        return 0;
    };
    ASSERT_TRUE(WinRegisterClass(hab, "FloodTest", proc, 0, 0));
    const HWND hwnd = WinCreateWindow(
        HWND_DESKTOP, "FloodTest", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    PostFlood flood(hwnd, WM_USER, std::chrono::microseconds(40), std::chrono::seconds(5));
    // Started before the box opens, because WinMessageBox blocks this thread. The timer can fire
    // only if the box's loop serves timers in between the posted messages.
    QTimer::singleShot(100, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->accept();
    });
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "flooded", "Caption", 0, MB_OK);
    // Asked as soon as the box returns and before stop(), so that the answer tells whether the
    // flood was still running when the box closed.
    const bool closedDuringFlood = !flood.ranOut();
    flood.stop();
    EXPECT_TRUE(closedDuringFlood) << "the box closed only once the flood had ended";
    EXPECT_GT(s_handled, 0) << "posted messages were dispatched while the box was open";
    WinDestroyWindow(hwnd);
}

// The exit command posts WM_QUIT to a window while a box is open: the box's loop leaves it, and
// everything behind it, for the main loop, which it then ends.
TEST_F(Box, QuitPostedToAWindowDuringABoxEndsTheMainLoopAfterIt)
{
    PmSetMessageBoxHook({});
    MessageLog log;
    const HWND hwnd = CreateRecorderWindow(&log);
    // A timer of 0 ms fires once an event loop runs, which here is the box's own, so both messages
    // are posted while the box is open.
    QTimer::singleShot(0, [hwnd] {
        WinPostMsg(hwnd, WM_QUIT, 0, 0);
        // Queued behind the quit as a marker: if the box's loop went past WM_QUIT, the recorder
        // window would log this message.
        WinPostMsg(hwnd, WM_USER, 0, 0);
        // The 50 ms leave the box's loop time to dispatch the marker if it were going to, before
        // the box is closed.
        QTimer::singleShot(50, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->accept();
        });
    });
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "open", "Caption", 0, MB_OK);
    EXPECT_TRUE(log.only(WM_USER).empty()) << "the box dispatched past the quit";
    QMSG qmsg;
    // PM_NOREMOVE looks at the head of the queue and leaves it there. The quit must still be
    // first, and still carry the window it was posted to.
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    EXPECT_EQ(qmsg.hwnd, hwnd);
}

} // namespace

namespace {

// A word wider than the box, such as a long path, wraps inside the box instead of running past
// its edge; the text reads the same.
TEST_F(Box, AWordWiderThanTheBoxWraps)
{
    PmSetMessageBoxHook({});
    const std::string path = "/" + std::string(300, 'd') + "/ttyUSB0";
    const std::string text = "Couldn't open '" + path + "'\nsecond line";
    struct Seen {
        QString text;
        int cxLabel = 0;
        int cxText = 0;
        int cyLabel = 0;
        int cyLine = 0;
    } seen;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                // Qt gives the label that holds a message box's text this object name. If it is
                // not found, seen keeps its empty text and zero sizes, and the checks below fail.
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                if (label) {
                    // U+200B is the zero-width space, a place where a line may break without
                    // anything showing. It is taken out so that the text compares as the user
                    // reads it.
                    seen.text = label->text().remove(QChar(0x200B));
                    seen.cxLabel = label->width();
                    seen.cxText
                        = label->fontMetrics().horizontalAdvance(QString::fromStdString(path));
                    seen.cyLabel = label->height();
                    seen.cyLine = label->fontMetrics().lineSpacing();
                }
                box->accept();
            }
    });
    QTimer::singleShot(5000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->reject();
    });
    testing::internal::CaptureStderr();
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), "Pelmar", 0,
        MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_MOVEABLE);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find(text), std::string::npos)
        << "a box shown whole repeats nothing";
    EXPECT_EQ(seen.text.toStdString(), text);
    // More than twice the label's width means that the path needs at least three lines. With
    // "second line" below it that makes the four lines that the height check asks for.
    EXPECT_GT(seen.cxText, 2 * seen.cxLabel) << "the path is wider than the box";
    EXPECT_LE(seen.cxLabel, 600) << "the box grew to the word's width";
    EXPECT_GE(seen.cyLabel, 4 * seen.cyLine) << "the path did not wrap";
}

// A name of a hundred thousand characters: the box still fits the screen, its button within
// reach, and shows the name's start and end with the middle left out.
TEST_F(Box, ATextTooLongForTheScreenIsShortenedInTheMiddle)
{
    PmSetMessageBoxHook({});
    const std::string name = "/dev/" + std::string(100000, 'd') + "/ttyUSB0";
    const std::string text
        = "Couldn't open '" + name + "'\nNo such device: is the adapter plugged in?";
    QString shown;
    QRect frame;
    QRect avail;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                    shown = label->text().remove(QChar(0x200B));
                // The frame geometry includes the window's title bar and borders, so the
                // comparison with the available area covers the whole box and not just its
                // contents.
                frame = box->frameGeometry();
                avail = box->screen()->availableGeometry();
                box->accept();
            }
    });
    QTimer::singleShot(10000, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->reject();
    });
    testing::internal::CaptureStderr();
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), "Pelmar", 0,
        MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_MOVEABLE);
    const std::string err = testing::internal::GetCapturedStderr();
    // What the box leaves out must not be lost: standard error gets the caption and the
    // unshortened text, ended by a newline. Whatever stands before the first colon is left open.
    EXPECT_NE(err.find(": Pelmar: " + text + "\n"), std::string::npos)
        << "the whole text is not on standard error: " << err.substr(0, 80);
    std::cout << "box " << frame.width() << " x " << frame.height() << " px on a screen of "
              << avail.width() << " x " << avail.height() << "\n";
    EXPECT_LE(frame.height(), avail.height());
    EXPECT_LE(frame.width(), avail.width());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Couldn't open '/dev/ddd")))
        << shown.left(40).toStdString();
    // The second line of the message has to survive along with the end of the name, so the cut
    // must fall within the run of d's.
    EXPECT_TRUE(
        shown.endsWith(QStringLiteral("ddd/ttyUSB0'\nNo such device: is the adapter plugged in?")))
        << shown.right(80).toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << "no ellipsis";
    // The full text has over 100,000 characters, so this bound shows that the middle was really
    // dropped and not merely hidden by the layout.
    EXPECT_LT(shown.size(), 20000);
}

} // namespace
