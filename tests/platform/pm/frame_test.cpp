// The frame: its parts by id, title, icon, menu, sizing of the client, and what it passes on.
#include "frame_fixture.h"
#include "seams/pmtest.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QScrollBar>

using namespace testsupport;

namespace {

// Checks a frame from three sides: the Qt widgets it is made of, the messages its client gets, and
// the queries for task title and main frame. Tests that look at structure or send messages work on
// the hidden frame from the fixture, while those about layout and closing call ShowFrame first.
// Posted messages reach the log only after the queue is pumped, sent ones at once, so the tests
// pump or not accordingly.
class Frame : public FrameFixture { };

TEST_F(Frame, ChildrenByIdAndTheirClasses)
{
    HWND vert = WinWindowFromID(frame, FID_VERTSCROLL);
    HWND horz = WinWindowFromID(frame, FID_HORZSCROLL);
    ASSERT_NE(vert, 0u);
    ASSERT_NE(horz, 0u);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    auto* vbar = qobject_cast<QScrollBar*>(PmWidgetOfWindow(vert));
    auto* hbar = qobject_cast<QScrollBar*>(PmWidgetOfWindow(horz));
    ASSERT_TRUE(vbar && hbar);
    EXPECT_EQ(vbar->orientation(), Qt::Vertical);
    EXPECT_EQ(hbar->orientation(), Qt::Horizontal);

    HWND bare = CreateFrame(FCF_TITLEBAR, "bare");
    EXPECT_EQ(WinWindowFromID(bare, FID_VERTSCROLL), 0u);
    EXPECT_EQ(WinWindowFromID(bare, FID_HORZSCROLL), 0u);
    WinDestroyWindow(bare);

    // The first field gives the structure's size; 6 is less than sizeof(FRAMECDATA), so creation
    // must fail and return 0.
    FRAMECDATA tooShort { 6, kAllFrameFlags, 0, 1 };
    EXPECT_EQ(WinCreateWindow(
                  HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, &tooShort, nullptr),
        0u);
}

TEST_F(Frame, TitleIconAndWindowButtonsFollowTheFlags)
{
    QWidget* top = PmWidgetOfWindow(frame);
    ASSERT_TRUE(top->isWindow());
    EXPECT_EQ(top->windowTitle(), QStringLiteral("Pelmar version 0.8 by Marlowin"));
    // The text is in code page 437, where 0x81 is ü and 0xE1 is ß. The literal is split because a
    // hex escape takes every hex digit that follows, and the final e would become part of it.
    ASSERT_TRUE(WinSetWindowText(frame,
        "Gr\x81\xE1"
        "e"));
    EXPECT_EQ(top->windowTitle(), QStringLiteral(u"Grüße"));

    QImage icon = top->windowIcon().pixmap(2, 2).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(2, 2));
    EXPECT_EQ(icon.pixel(0, 0), 0xFFFF0000u) << "'C' is palette entry 12, red";
    EXPECT_EQ(qAlpha(icon.pixel(1, 0)), 0) << "a blank is transparent";
    // Row 1 of the icon is " F", so pixel (1, 1) is 'F', palette entry 15, white.
    EXPECT_EQ(icon.pixel(1, 1), 0xFFFFFFFFu);

    const Qt::WindowFlags flags = top->windowFlags();
    for (Qt::WindowType hint : { Qt::WindowTitleHint, Qt::WindowCloseButtonHint,
             Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint })
        EXPECT_TRUE(flags.testFlag(hint)) << hint;
    EXPECT_NE(top->minimumSize(), top->maximumSize()) << "FCF_SIZEBORDER lets the user resize";

    HWND fixed = CreateFrame(FCF_TITLEBAR | FCF_SHELLPOSITION, "fixed");
    QWidget* fixedTop = PmWidgetOfWindow(fixed);
    EXPECT_EQ(fixedTop->minimumSize(), fixedTop->maximumSize());
    EXPECT_FALSE(fixedTop->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(fixedTop->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    WinDestroyWindow(fixed);
}

TEST_F(Frame, MenuItemsPostCommandsToTheClient)
{
    auto* bar = PmWidgetOfWindow(frame)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&Settings"));
    // The tilde becomes Qt's mnemonic mark &, and the literal & is doubled so that Qt shows it and
    // does not take it for a second mark.
    EXPECT_EQ(actions[1]->text(), QStringLiteral("A&bout && more"));

    actions[1]->trigger();
    EXPECT_TRUE(log.only(WM_COMMAND).empty()) << "posted, not sent";
    ASSERT_TRUE(PumpUntil([&] { return !log.only(WM_COMMAND).empty(); }));
    auto cmd = log.only(WM_COMMAND)[0];
    EXPECT_EQ(cmd.hwnd, client);
    EXPECT_EQ(cmd.mp1, MPFROMSHORT(kCmdTwo));
    EXPECT_EQ(cmd.mp2, MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

TEST_F(Frame, MenuCommandGoesToTheFrameWithoutAClient)
{
    // Static because a lambda used as a window procedure cannot capture; cleared because it
    // outlives the test when tests are repeated in one process.
    static std::vector<MPARAM> s_cmds;
    s_cmds.clear();
    HWND bare = CreateFrame(FCF_MENU, "bare");
    WinSubclassWindow(bare, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_COMMAND)
            s_cmds.push_back(mp1);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    });
    PmWidgetOfWindow(bare)->findChild<QMenuBar*>()->actions()[0]->trigger();
    ASSERT_TRUE(PumpUntil([] { return !s_cmds.empty(); }));
    EXPECT_EQ(s_cmds[0], MPFROMSHORT(kCmdOne));
    WinDestroyWindow(bare);
}

TEST_F(Frame, ShownFrameSizesItsClientBetweenTheBars)
{
    ShowFrame();
    QWidget* view = PmWidgetOfWindow(client);
    ASSERT_TRUE(PumpUntil([&] { return !log.only(WM_SIZE).empty(); }));
    const RecordedMsg size = log.only(WM_SIZE).back();
    EXPECT_EQ(SHORT1FROMMP(size.mp2), view->width());
    EXPECT_EQ(SHORT2FROMMP(size.mp2), view->height());
    EXPECT_GT(view->width(), 100);
    QWidget* vbar = PmWidgetOfWindow(WinWindowFromID(frame, FID_VERTSCROLL));
    QWidget* hbar = PmWidgetOfWindow(WinWindowFromID(frame, FID_HORZSCROLL));
    // QRect::right() is left + width - 1, so the + 1 asks for bars that touch the client with
    // neither gap nor overlap.
    EXPECT_EQ(vbar->geometry().left(), view->geometry().right() + 1);
    EXPECT_EQ(hbar->geometry().top(), view->geometry().bottom() + 1);

    // Drops the sizes from showing, or the wait below would end at once on an old WM_SIZE.
    log.clear();
    PmWidgetOfWindow(frame)->resize(500, 300);
    ASSERT_TRUE(PumpUntil([&] { return !log.only(WM_SIZE).empty(); }));
    EXPECT_EQ(SHORT1FROMMP(log.only(WM_SIZE).back().mp2), view->width());
    EXPECT_EQ(SHORT2FROMMP(log.only(WM_SIZE).back().mp2), view->height());
}

TEST_F(Frame, PassesCommandsScrollsAndCloseToItsClient)
{
    for (ULONG msg : { WM_COMMAND, WM_VSCROLL, WM_HSCROLL, WM_CLOSE })
        WinSendMsg(frame, msg, 5, 6);
    std::vector<ULONG> seen;
    for (const auto& m : log.all())
        seen.push_back(m.msg);
    // Compares the whole log, so order counts and a message forwarded twice fails too. WinSendMsg
    // returns after delivery, hence no pumping.
    EXPECT_EQ(seen, std::vector<ULONG>({ WM_COMMAND, WM_VSCROLL, WM_HSCROLL, WM_CLOSE }));
    EXPECT_EQ(WinSendMsg(frame, WM_USER, 0, 0), 0u);
    EXPECT_TRUE(log.only(WM_USER).empty()) << "other messages stay with the frame";
}

TEST_F(Frame, CloseButtonEndsTheMessageLoop)
{
    ShowFrame();
    PmWidgetOfWindow(frame)->close();
    QMSG qmsg;
    int n = 0;
    // WinGetMsg returns FALSE on WM_QUIT but still fills qmsg, which the check below reads. The
    // counter ends the loop if messages keep coming without a quit; that check then fails.
    while (WinGetMsg(hab, &qmsg, 0, 0, 0) && n++ < 1000)
        WinDispatchMsg(hab, &qmsg);
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    EXPECT_EQ(log.only(WM_CLOSE).size(), 1u);
    EXPECT_TRUE(WinIsWindow(hab, frame)) << "closing only asks; the program destroys the frame";
}

TEST_F(Frame, TaskTitleAndMainFrame)
{
    EXPECT_EQ(PmQueryMainFrame(), frame);
    char title[260];
    WinQueryTaskTitle(0, title, sizeof title);
    EXPECT_STREQ(title, "Pelmar version 0.8 by Marlowin");
    // The size counts the terminator: 7 leaves room for six characters and the NUL.
    WinQueryTaskTitle(0, title, 7);
    EXPECT_STREQ(title, "Pelmar");

    HWND second = CreateFrame(FCF_TITLEBAR, "second");
    WinDestroyWindow(frame);
    EXPECT_EQ(PmQueryMainFrame(), second) << "the first frame that still exists";
    WinDestroyWindow(second);
    EXPECT_EQ(PmQueryMainFrame(), 0u);
}

} // namespace
