// Keys and commands in the subclassed view: which frame scroll bar a navigation key goes to and
// how the view then scrolls, keys that do nothing, releases, the order of the flags, Esc and its
// break on a real pseudo-terminal, and the command ids.
#include "client_fixture.h"

#include "seams/pmqt.h"
#include "serial/linkstate.h"
#include "support/dialog_script.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/resources.h"
#include "view/scrolldata.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

class KeysAndCommands : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        RegisterResources();
        Open();
        // Scrolled into the middle of the log, so that every key has somewhere to go.
        WinShowWindow(hwndFrame, TRUE);
        Pump();
        WinSendMsg(hwndView, WM_VSCROLL, 0, MPFROM2SHORT(50, SB_SLIDERPOSITION));
        WinSendMsg(hwndView, WM_HSCROLL, 0, MPFROM2SHORT(20, SB_SLIDERPOSITION));
        Pump();
        viewMsgs.clear();
    }

    const ScrollData* Data() const
    {
        return static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
    }

    // The input messages that reached the view's procedure: keys, commands and scrolling.
    // The view's own following of new text scrolls too, so only tests without echo look at it.
    std::vector<ULONG> ViewInput(bool fScrolling = true) const
    {
        std::vector<ULONG> got;
        for (const auto& m : viewMsgs)
            if (m.msg == WM_CHAR || m.msg == WM_COMMAND
                || (fScrolling && (m.msg == WM_VSCROLL || m.msg == WM_HSCROLL)))
                got.push_back(m.msg);
        return got;
    }
};

TEST_F(KeysAndCommands, NavigationKeysGoToTheFrameScrollBarsWithTheirOwnParameters)
{
    struct Case {
        const char* name;
        USHORT vk;
        ULONG idBar;
        ULONG msg; // the bar's answer to the view
        USHORT cmd;
        LONG dRow;
        LONG dCol;
    };
    const Case cases[] = {
        { "PgUp", VK_PAGEUP, FID_VERTSCROLL, WM_VSCROLL, SB_PAGEUP, -1, 0 },
        { "PgDn", VK_PAGEDOWN, FID_VERTSCROLL, WM_VSCROLL, SB_PAGEDOWN, +1, 0 },
        { "Up", VK_UP, FID_VERTSCROLL, WM_VSCROLL, SB_LINEUP, -1, 0 },
        { "Down", VK_DOWN, FID_VERTSCROLL, WM_VSCROLL, SB_LINEDOWN, +1, 0 },
        { "Left", VK_LEFT, FID_HORZSCROLL, WM_HSCROLL, SB_LINELEFT, 0, -1 },
        { "Right", VK_RIGHT, FID_HORZSCROLL, WM_HSCROLL, SB_LINERIGHT, 0, +1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        barChars.clear();
        viewMsgs.clear();
        const LONG lRow = Data()->lVertPos;
        const LONG lCol = Data()->lHorzPos;
        // A repeated key with a scan code: the bar is given exactly what arrived.
        const MPARAM mp1 = MPFROMSH2CH(KC_VIRTUALKEY | KC_SCANCODE | KC_PREVDOWN, 3, 0x49);
        const MPARAM mp2 = MPFROM2SHORT(0, c.vk);
        WinPostMsg(hwndView, WM_CHAR, mp1, mp2);
        Pump();
        ASSERT_EQ(barChars.size(), 1u);
        EXPECT_EQ(barChars[0].hwnd, WinWindowFromID(hwndFrame, c.idBar));
        EXPECT_EQ(barChars[0].mp1, mp1);
        EXPECT_EQ(barChars[0].mp2, mp2);
        ASSERT_EQ(ViewInput(), std::vector<ULONG> { c.msg }) << "the key itself never reaches it";
        const LONG lPage = c.cmd == SB_PAGEUP || c.cmd == SB_PAGEDOWN ? Data()->lVisibleRows : 1;
        EXPECT_EQ(Data()->lVertPos, lRow + c.dRow * lPage);
        EXPECT_EQ(Data()->lHorzPos, lCol + c.dCol);
    }
    EXPECT_EQ(Wire(), "");
}

TEST_F(KeysAndCommands, OtherKeysReleasesAndMessagesWithoutAKeyDoNothing)
{
    struct Case {
        const char* name;
        USHORT fs;
        USHORT ch;
        USHORT vk;
    };
    const Case cases[] = {
        { "Space as a virtual key only", KC_VIRTUALKEY, 0, VK_SPACE },
        { "Insert without Ctrl or Shift", KC_VIRTUALKEY, 0, VK_INSERT },
        { "Ctrl+Shift+Insert", KC_VIRTUALKEY | KC_CTRL | KC_SHIFT, 0, VK_INSERT },
        { "F4", KC_VIRTUALKEY, 0, VK_F4 },
        { "Delete", KC_VIRTUALKEY, 0, VK_DELETE },
        { "release of a character", KC_CHAR | KC_KEYUP, 'A', 0 },
        { "release of Enter", KC_CHAR | KC_VIRTUALKEY | KC_KEYUP, 0x0D, VK_NEWLINE },
        { "release of PgUp", KC_VIRTUALKEY | KC_KEYUP, 0, VK_PAGEUP },
        { "release of Esc", KC_VIRTUALKEY | KC_KEYUP, 0, VK_ESC },
        { "neither character nor virtual key", KC_SCANCODE, 'A', VK_PAGEUP },
    };
    const LONG lRow = Data()->lVertPos;
    const LONG lCol = Data()->lHorzPos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Key(c.fs, c.ch, c.vk);
        EXPECT_TRUE(barChars.empty());
        EXPECT_TRUE(ViewInput().empty()) << "not passed on";
        EXPECT_STREQ(CommandLine(), "");
        EXPECT_EQ(ViewGot(UM_DRAWLINES), 0u) << "nothing echoed";
    }
    EXPECT_EQ(Data()->lVertPos, lRow);
    EXPECT_EQ(Data()->lHorzPos, lCol);
    EXPECT_EQ(Wire(), "");
}

TEST_F(KeysAndCommands, AKeyWithACharacterTakesTheCharacterPath)
{
    Key(KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE);
    Key(KC_CHAR | KC_VIRTUALKEY, 'x', VK_LEFT);
    Key(KC_CHAR | KC_VIRTUALKEY, 0x08, VK_BACKSPACE);
    EXPECT_STREQ(CommandLine(), " ");
    EXPECT_TRUE(barChars.empty());
    Key(KC_CHAR | KC_VIRTUALKEY, 0x0D, VK_ENTER);
    EXPECT_EQ(Wire(), " \r");
    EXPECT_TRUE(ViewInput(false).empty());
}

TEST_F(KeysAndCommands, EscSendsTheBreakAndMarksItWhenEchoIsOn)
{
    peer.watchBreaks();
    struct Case {
        const char* name;
        ULONG fEcho;
        std::string row0;
    };
    int cBreaks = 0;
    for (const Case& c : { Case { "echo on", 1, "AB[break]" }, Case { "echo off", 0, "" } }) {
        SCOPED_TRACE(c.name);
        ClearLog(hwndView);
        app->PresentationParameters.fEcho = c.fEcho;
        Type("AB");
        Key(KC_VIRTUALKEY, 0, VK_ESC);
        EXPECT_EQ(peer.waitForBreaks(++cBreaks, 5s), cBreaks) << "no break reached the peer";
        EXPECT_EQ(Row(0), c.row0) << "the mark has no line end";
        EXPECT_STREQ(CommandLine(), "AB") << "the line is not touched";
        Type("\r");
        EXPECT_EQ(Wire(), "AB\r");
    }
    EXPECT_TRUE(ViewInput(false).empty());
    EXPECT_TRUE(boxes.empty());
}

// A held Esc repeats (the window system marks repeats with KC_PREVDOWN), and presses made during
// a break queue up behind it: one break of nearly two seconds each would freeze the window for
// as long. Keys typed during the break wait and are handled after it, in order.
TEST_F(KeysAndCommands, AHeldEscSendsOneBreakAndKeysTypedDuringItFollowIt)
{
    peer.watchBreaks();
    const auto esc = [this](USHORT fs) {
        WinPostMsg(hwndView, WM_CHAR, CharMp1(fs), MPFROM2SHORT(0, VK_ESC));
    };
    const auto ch = [this](char c) {
        WinPostMsg(hwndView, WM_CHAR, CharMp1(KC_CHAR), MPFROM2SHORT(UCHAR(c), 0));
    };
    std::string duringBreak = "?";
    // Typed while the break runs: its waits keep Qt's timers going.
    QTimer::singleShot(400ms, [&] {
        esc(KC_VIRTUALKEY | KC_PREVDOWN);
        ch('A');
        esc(KC_VIRTUALKEY); // released and pressed again, still during the break
        ch('B');
    });
    QTimer::singleShot(1000ms, [&] { duringBreak = CommandLine(); });
    esc(KC_VIRTUALKEY);
    esc(KC_VIRTUALKEY | KC_PREVDOWN);
    esc(KC_VIRTUALKEY | KC_PREVDOWN);
    Pump();
    EXPECT_EQ(duringBreak, "") << "a key was handled during the break";
    EXPECT_EQ(peer.waitForBreaks(1, 5s), 1);
    testsupport::PumpFor(300ms);
    EXPECT_EQ(peer.waitForBreaks(2, 500ms), 1)
        << "a repeat or a press during the break broke again";
    EXPECT_STREQ(CommandLine(), "AB");
    EXPECT_EQ(Row(0), "[break]AB");

    esc(KC_VIRTUALKEY); // a new press after the break
    Pump();
    EXPECT_EQ(peer.waitForBreaks(2, 5s), 2);
    EXPECT_EQ(Row(0), "[break]AB[break]");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(KeysAndCommands, ExitPostsQuitToTheViewAndOtherIdsDoNothing)
{
    for (USHORT id : { 0, 9, 14, 99, 0xFFFF }) {
        SCOPED_TRACE(id);
        WinPostMsg(hwndView, WM_COMMAND, MPFROM2SHORT(id, 0x1234), MPFROM2SHORT(CMDSRC_MENU, 0));
        Pump();
        QMSG qmsg;
        EXPECT_FALSE(WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_NOREMOVE));
    }
    EXPECT_TRUE(ViewInput().empty()) << "commands never reach the view's own procedure";

    WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_EXIT), MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
    QMSG qmsg;
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    EXPECT_EQ(qmsg.hwnd, hwndView);
    EXPECT_EQ(qmsg.mp1, 0u);
    EXPECT_EQ(qmsg.mp2, 0u);
    EXPECT_TRUE(ViewInput().empty());
}

TEST_F(KeysAndCommands, MenuCommandsRunTheirDialogsModallyAboveTheView)
{
    struct Case {
        const char* name;
        USHORT id;
        const char* title;
        ULONG idControl; // one of the dialog's own controls
    };
    const Case cases[] = {
        { "About", IDM_ABOUT, "About Pelmar", 1 },
        { "Help", IDM_HELP, "Help for Pelmar", 313 },
        { "Settings", IDM_SETTINGS, "Pelmar Communications Parameters", IDC_DEVICE },
    };
    const HFILE hCom = app->hCom;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title = "?";
        bool fOwned = false, fControl = false;
        const testsupport::DialogScript script([&](HWND dlg) {
            char ach[64] = "";
            WinQueryWindowText(dlg, sizeof ach, ach);
            title = ach;
            fOwned = PmWidgetOfWindow(dlg)->parentWidget() == PmWidgetOfWindow(hwndView);
            fControl = WinWindowFromID(dlg, c.idControl) != 0;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        WinPostMsg(hwndView, WM_COMMAND, MPFROMSHORT(c.id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        Pump();
        EXPECT_TRUE(script.ran()) << "no dialog came";
        EXPECT_EQ(title, c.title);
        EXPECT_TRUE(fOwned) << "the view owns the dialog";
        EXPECT_TRUE(fControl);
    }
    EXPECT_EQ(app->hCom, hCom) << "Esc cancelled the settings: the link was not restarted";
    EXPECT_TRUE(ViewInput(false).empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(KeysAndCommands, AViewWithoutItsRecordHandlesNothing)
{
    auto* psd = static_cast<ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
    PAPPDATA pAppData = psd->pAppData;
    psd->pAppData = nullptr;
    EXPECT_EQ(WinSendMsg(hwndView, WM_ERASEBACKGROUND, 0, 0), 0u);
    Key(KC_CHAR, 'A');
    psd->pAppData = pAppData;
    EXPECT_TRUE(viewMsgs.empty());
    EXPECT_STREQ(CommandLine(), "");
    // With its record back, everything else reaches the view, its result unchanged.
    EXPECT_EQ(WinSendMsg(hwndView, WM_ERASEBACKGROUND, 0, 0), MRESULT(TRUE));
    EXPECT_EQ(ViewGot(WM_ERASEBACKGROUND), 1u);
}

// A break puts the station back into its mixed mode, where a typed line that does not start
// with the lead-in is taken as old binary commands: after Esc's break the init string goes out
// as at a link start, and a half-typed line comes back after the station's prompt, or after a
// bound when no answer comes.
TEST_F(KeysAndCommands, EscIsFollowedByTheInitStringAndTheHalfTypedLineAfterThePrompt)
{
    peer.watchBreaks();
    SetInitString("XZzA1");
    StopLink(app.get());
    ASSERT_EQ(StartLink(app.get()), 1u);
    ASSERT_EQ(peer.waitForBreaks(1, 5s), 1);
    Pump();
    ASSERT_EQ(Wire(6, 2s), "XZzA1\r");
    peer.send("]");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Row(1) == "]"; }));
    struct Case {
        const char* name;
        ULONG fInitAfterBreak;
        bool fAnswer;
        std::string wire;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        { "on, the station answers", 1, true, "XZzA1\r", { "L 3[break]XZzA1", "]L 3" } },
        { "on, no answer: back after the bound", 1, false, "XZzA1\r",
            { "L 3[break]XZzA1", "L 3" } },
        { "off", 0, false, "", { "L 3[break]" } },
    };
    int cBreaks = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pump();
        ClearLog(hwndView);
        app->fInitAfterBreak = c.fInitAfterBreak;
        Type("L 3");
        Key(KC_VIRTUALKEY, 0, VK_ESC);
        EXPECT_EQ(peer.waitForBreaks(++cBreaks, 5s), cBreaks);
        EXPECT_EQ(Wire(c.wire.size(), 2s), c.wire);
        if (c.fInitAfterBreak) {
            EXPECT_STREQ(CommandLine(), "") << "the line waits for the answer";
        }
        if (c.fAnswer)
            peer.send("]");
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_TRUE(testsupport::PumpUntil([&] {
            return std::string(CommandLine()) == "L 3"
                && Row(ULONG(c.rows.size() - 1)) == c.rows.back();
        }));
        std::printf("[ %s: the line was back after %lld ms ]\n", c.name,
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - t0)
                                       .count()));
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(Row(ULONG(i)), c.rows[i]);
        Type("\r");
        EXPECT_EQ(Wire(4, 2s), "L 3\r");
    }
    EXPECT_TRUE(boxes.empty());
}

} // namespace
