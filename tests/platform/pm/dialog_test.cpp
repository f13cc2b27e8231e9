// Dialogs: loading a template, running it modally in a nested loop, ending it by key, button or
// close button, Tab order, and the colours and fonts the controls take from the dialog.
#include "frame_fixture.h"

#include "platform/pm/pmdlgtemplate.h"
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "support/dialog_script.h"
#include "support/pm_fixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;

namespace {

// Loads small dialog templates, runs them in their modal loop and checks how they end and how
// their controls look and take the focus. A recording dialog procedure logs each message in a
// global before passing it on, and the tests read that log afterwards. Because WinDlgBox and
// WinProcessDlg block until the dialog ends, a test first sets up a DialogScript, which acts from
// inside the loop and has to bring about the end. Dialogs loaded without WinDlgBox are destroyed
// by the tests themselves.
constexpr ULONG kDialog = 900;
constexpr ULONG kBigFontDialog = 901;
constexpr ULONG kBrokenDialog = 902;
constexpr USHORT kName = 10;
constexpr USHORT kField = 20;
constexpr USHORT kHiddenButton = 30;
constexpr USHORT kCheck = 40;
constexpr USHORT kOther = 50;

constexpr ULONG kYellow = 0xFFFF00;
constexpr ULONG kDarkBlue = 0x00007F;
constexpr ULONG kRed = 0xFF0000;

// An empty entry closes the list, since the template holds a pointer to it and no count. There is
// no font here, so the controls fall back to the default one.
constexpr DLGPARAMRES kDialogLook[] = {
    { PP_FOREGROUNDCOLOR, kYellow, nullptr },
    { PP_BACKGROUNDCOLOR, kDarkBlue, nullptr },
    { PP_HILITEFOREGROUNDCOLOR, kRed, nullptr },
    { PP_HILITEBACKGROUNDCOLOR, 0x000000, nullptr },
    {},
};
// The label's own colour and font, which must win over the dialog's yellow text. It sets no
// background.
constexpr DLGPARAMRES kNameLook[] = {
    { PP_FOREGROUNDCOLOR, kRed, nullptr },
    { PP_FONTNAMESIZE, 0, "14.Helvetica Bold" },
    {},
};
constexpr DLGPARAMRES kBigFont[] = { { PP_FONTNAMESIZE, 0, "20.Helvetica" }, {} };

constexpr ULONG kVisible = WS_VISIBLE;
// Row order is Tab order. The hidden button has WS_TABSTOP but not WS_VISIBLE, and the check box
// is the other way round, so each shows one reason for Tab to pass a control by. The OK button
// carries BS_DEFAULT, which makes it the one Enter presses from the entry field.
constexpr DLGITEMRES kItems[] = {
    { WC_STATIC, kName, "Name", kVisible | SS_TEXT | DT_RIGHT, 4, 44, 40, 10, kNameLook },
    { WC_ENTRYFIELD, kField, "typed", kVisible | ES_MARGIN | WS_TABSTOP, 48, 44, 48, 12 },
    { WC_BUTTON, kHiddenButton, "Hidden", BS_PUSHBUTTON | WS_TABSTOP, 4, 30, 40, 12 },
    { WC_BUTTON, kCheck, "Check", kVisible | BS_AUTOCHECKBOX, 48, 30, 48, 10 },
    { WC_BUTTON, DID_OK, "OK", kVisible | BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_GROUP, 4, 4,
        28, 14 },
    { WC_BUTTON, DID_CANCEL, "Cancel", kVisible | BS_PUSHBUTTON | WS_TABSTOP, 36, 4, 28, 14 },
    { WC_BUTTON, kOther, "Other", kVisible | BS_PUSHBUTTON | WS_TABSTOP, 68, 4, 28, 14 },
};
// The item of an unknown class follows a good one, so the load has to fail after a control that
// could be built.
constexpr DLGITEMRES kBrokenItems[] = {
    { WC_STATIC, kName, "Name", kVisible | SS_TEXT, 4, 44, 40, 10 },
    { "NoSuchClass", kField, "", kVisible, 48, 44, 48, 12 },
};

constexpr DLGTEMPLATERES kTemplate = { kDialog, "Test dialog", FS_DLGBORDER,
    FCF_TITLEBAR | FCF_SYSMENU, 100, 60, kDialogLook, kItems, std::size(kItems) };
// Same size and items as the first template, so a difference in pixels can come from the font
// alone.
constexpr DLGTEMPLATERES kBigFontTemplate = { kBigFontDialog, "Big", FS_DLGBORDER, FCF_TITLEBAR,
    100, 60, kBigFont, kItems, std::size(kItems) };
constexpr DLGTEMPLATERES kBrokenTemplate = { kBrokenDialog, "Broken", FS_DLGBORDER, FCF_TITLEBAR,
    100, 60, nullptr, kBrokenItems, std::size(kBrokenItems) };

// What the dialog procedure saw, and how it answers.
struct ProcLog {
    std::vector<RecordedMsg> msgs;
    ULONG dismissInInit = 0; // nonzero: WM_INITDLG dismisses with this value
};
// Global because a window procedure has no parameter for a test's own data. It must be reset
// before each run whose messages are to be counted.
ProcLog g_proc;

// Logs the message before acting on it, so the log holds it even if handling it ends the dialog.
// The default procedure is called in each case, also after an early dismissal.
MRESULT RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    g_proc.msgs.push_back(RecordedMsg { hwnd, msg, mp1, mp2 });
    if (msg == WM_INITDLG && g_proc.dismissInInit)
        WinDismissDlg(hwnd, g_proc.dismissInInit);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Returns copies in order of arrival. Pointers among the parameters are fit for comparing, not for
// following, as their targets may be gone by then.
std::vector<RecordedMsg> Seen(ULONG msg)
{
    std::vector<RecordedMsg> r;
    for (const RecordedMsg& m : g_proc.msgs)
        if (m.msg == msg)
            r.push_back(m);
    return r;
}

// Holds texts of up to 63 bytes and the terminating NUL; longer ones come back cut.
std::string ItemText(HWND hwndDlg, ULONG id)
{
    char text[64];
    WinQueryDlgItemText(hwndDlg, id, sizeof text, text);
    return text;
}

// The value is packed as 0xRRGGBB, so 0x00007F becomes red 0, green 0, blue 127.
QColor Rgb(ULONG rgb)
{
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The id of the test dialog's control that has the focus, 0 for none.
ULONG FocusId(HWND hwndDlg)
{
    const HWND focus = PmHwndOfWidget(QApplication::focusWidget());
    // Goes by the item table, so a focused window that is not one of the template's controls also
    // gives 0.
    for (const DLGITEMRES& item : kItems)
        if (WinWindowFromID(hwndDlg, item.id) == focus)
            return item.id;
    return 0;
}

// Adds the three templates and an empty message log to a fixture that brings a frame and its
// client window, which serves as the dialogs' owner.
class Dialogs : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        for (const DLGTEMPLATERES* t : { &kTemplate, &kBigFontTemplate, &kBrokenTemplate })
            ASSERT_TRUE(PmAddDialog(t));
        g_proc = ProcLog {};
    }

    // Loads without running: the dialog stays hidden until WinProcessDlg, and the caller has to
    // destroy it.
    HWND Load(ULONG id = kDialog, PVOID pCreate = nullptr)
    {
        return WinLoadDlg(HWND_DESKTOP, client, RecordingDlgProc, 0, id, pCreate);
    }
};

TEST_F(Dialogs, LoadingBuildsTheControlsHiddenAndSendsInitDlgWithTheCreateParameter)
{
    // The address of this variable is what gets compared; its value is never read.
    int create = 7;
    const HWND dlg = Load(kDialog, &create);
    ASSERT_NE(dlg, 0u);
    EXPECT_FALSE(WinIsWindowVisible(dlg)) << "created hidden";
    const std::vector<RecordedMsg> init = Seen(WM_INITDLG);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].mp2, MPFROMP(&create));
    // The label comes earlier in the template but is no tab stop, so the entry field is the first
    // candidate.
    EXPECT_EQ(init[0].mp1, WinWindowFromID(dlg, kField)) << "the first tab stop has the focus";

    char title[32];
    WinQueryWindowText(dlg, sizeof title, title);
    EXPECT_STREQ(title, "Test dialog");
    EXPECT_EQ(ItemText(dlg, kName), "Name");
    EXPECT_EQ(ItemText(dlg, kField), "typed");
    EXPECT_EQ(ItemText(dlg, DID_CANCEL), "Cancel");
    EXPECT_EQ(ItemText(dlg, 12345), "") << "no such control";
    EXPECT_FALSE(WinSetDlgItemText(dlg, 12345, "x"));
    EXPECT_TRUE(WinSetDlgItemText(dlg, kField, "other"));
    EXPECT_EQ(ItemText(dlg, kField), "other");
    EXPECT_EQ(WinSendDlgItemMsg(dlg, kCheck, BM_SETCHECK, 1, 0), 0u);
    EXPECT_EQ(WinSendDlgItemMsg(dlg, kCheck, BM_QUERYCHECK, 0, 0), 1u);
    // Asks for visibility relative to the dialog. The dialog itself is still hidden here, so a
    // plain isVisible() would be false for each control and prove nothing.
    EXPECT_FALSE(
        PmWidgetOfWindow(WinWindowFromID(dlg, kHiddenButton))->isVisibleTo(PmWidgetOfWindow(dlg)))
        << "a control without WS_VISIBLE stays hidden";

    // Dialog units follow the dialog's font: twice the points, about twice the size.
    const HWND big = Load(kBigFontDialog);
    ASSERT_NE(big, 0u);
    const QSize small = PmWidgetOfWindow(dlg)->size();
    const QSize large = PmWidgetOfWindow(big)->size();
    // 20 points against the default 10 should double the size; the tolerance of 0.25 allows for
    // font metrics that do not scale exactly.
    EXPECT_NEAR(double(large.width()) / small.width(), 2.0, 0.25);
    EXPECT_NEAR(double(large.height()) / small.height(), 2.0, 0.25);
    EXPECT_GT(small.width(), 100) << "a unit is more than a pixel";
    WinDestroyWindow(big);
    EXPECT_TRUE(WinDestroyWindow(dlg));
    // Destroying the dialog takes its controls with it.
    EXPECT_FALSE(WinIsWindow(hab, WinWindowFromID(dlg, kField)));
}

TEST_F(Dialogs, ATemplateThatCannotBeBuiltLoadsNothing)
{
    EXPECT_EQ(Load(4711), 0u) << "no such template";
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, client, RecordingDlgProc, 1, kDialog, nullptr), 0u)
        << "no module but the program's own";
    EXPECT_EQ(WinLoadDlg(client, client, RecordingDlgProc, 0, kDialog, nullptr), 0u)
        << "only the desktop can be a dialog's parent";
    EXPECT_EQ(Load(kBrokenDialog), 0u) << "a control of an unknown class";
    // None of the failed loads got as far as initialising a dialog, not even the one with a good
    // first item.
    EXPECT_TRUE(Seen(WM_INITDLG).empty());
    // WinDlgBox has no handle to return, so a failed load shows as DID_ERROR.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, nullptr, 0, 4711, nullptr), DID_ERROR);
}

// How the dialog is ended, from inside its loop, and what WinDlgBox returns then.
struct Ending {
    const char* name;
    std::function<void(HWND hwndDlg)> act;
    ULONG result;
};

TEST_F(Dialogs, WinDlgBoxReturnsWhatEndedTheDialog)
{
    // Builds an action that sends its key to whichever widget has the focus when the action runs,
    // not when the table is built.
    const auto key
        = [](Qt::Key k) { return [k](HWND) { QTest::keyClick(QApplication::focusWidget(), k); }; };
    const Ending endings[] = {
        { "Enter presses the default button", key(Qt::Key_Return), DID_OK },
        { "keypad Enter too", key(Qt::Key_Enter), DID_OK },
        { "Esc cancels", key(Qt::Key_Escape), DID_CANCEL },
        { "the close button cancels", [](HWND dlg) { PmWidgetOfWindow(dlg)->close(); },
            DID_CANCEL },
        { "Cancel clicked",
            [](HWND dlg) { qobject_cast<QPushButton*>(ControlWidget(dlg, DID_CANCEL))->click(); },
            DID_CANCEL },
        { "Enter on a focused push button presses it",
            [](HWND dlg) {
                // With the focus on Cancel, Enter must press that button and not the default one;
                // otherwise the result would be DID_OK.
                ControlWidget(dlg, DID_CANCEL)->setFocus();
                QTest::keyClick(ControlWidget(dlg, DID_CANCEL), Qt::Key_Return);
            },
            DID_CANCEL },
        { "a program's dismiss value", [](HWND dlg) { WinDismissDlg(dlg, 4242); }, 4242 },
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        // The dialog is built anew for each row, so the log starts empty too.
        g_proc = ProcLog {};
        // The script must be in place before WinDlgBox blocks and must live until it returns.
        const DialogScript script([&](HWND dlg) {
            EXPECT_TRUE(WinIsWindowVisible(dlg));
            e.act(dlg);
        });
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, RecordingDlgProc, 0, kDialog, nullptr), e.result);
        // Guards against a dialog that ended on its own with the expected value before the script
        // could act.
        EXPECT_TRUE(script.ran());
    }
}

TEST_F(Dialogs, OtherCommandsLeaveTheDialogOpenAndADismissInInitEndsItAtOnce)
{
    // Clicking the button only queues its command. The Cancel posted after it is handled second,
    // so seeing both commands in this order proves that the first did not end the loop.
    const DialogScript script([](HWND dlg) {
        qobject_cast<QPushButton*>(ControlWidget(dlg, kOther))->click();
        // Behind the button's command: the dialog still runs when this arrives.
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, RecordingDlgProc, 0, kDialog, nullptr), DID_CANCEL);
    std::vector<USHORT> commands;
    for (const RecordedMsg& m : Seen(WM_COMMAND))
        commands.push_back(SHORT1FROMMP(m.mp1));
    EXPECT_EQ(commands, (std::vector<USHORT> { kOther, DID_CANCEL }));
    EXPECT_EQ(SHORT1FROMMP(Seen(WM_COMMAND)[0].mp2), CMDSRC_PUSHBUTTON);

    g_proc = ProcLog {};
    // Set after the log is reset, since the reset puts this field back to zero.
    g_proc.dismissInInit = 17;
    const HWND dlg = Load();
    ASSERT_NE(dlg, 0u);
    // No script is waiting here, so a loop that started in spite of the early dismissal would have
    // nothing to end it.
    EXPECT_EQ(WinProcessDlg(dlg), 17u) << "dismissed before it ran";
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    WinDestroyWindow(dlg);
}

// A window outside the dialog that notes when its messages arrive, and ends the dialog once
// the third has come.
struct Outside {
    HWND hwndDlg = 0;
    std::vector<std::string> events;
};
// Shared with the window procedure below; the handle stays 0 until the test has loaded its dialog,
// and the events are then marked as closed.
Outside g_outside;

MRESULT OutsideProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Notes the dialog's state at the moment of delivery, which is what tells a message served by
    // the dialog's loop from one that arrived outside it.
    const bool open = g_outside.hwndDlg && WinIsWindowVisible(g_outside.hwndDlg);
    const char* what = msg == WM_USER ? "posted before"
        : msg == WM_USER + 1          ? "posted by a thread"
        : msg == WM_PAINT             ? "painted"
                                      : nullptr;
    if (what) {
        g_outside.events.push_back(std::string(what) + (open ? ", dialog open" : ", closed"));
        // The dialog is dismissed from here and not from the script, so the loop has to keep
        // delivering until the posted message, the paint and the thread's message have come.
        if (g_outside.events.size() == 3)
            WinDismissDlg(g_outside.hwndDlg, DID_OK);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Dialogs, PostedMessagesAndPaintsKeepFlowingWhileTheDialogIsOpen)
{
    g_outside = Outside {};
    ASSERT_TRUE(WinRegisterClass(hab, "Outside", OutsideProc, 0, 0));
    const HWND outside = WinCreateWindow(
        HWND_DESKTOP, "Outside", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
    const HWND dlg = Load();
    ASSERT_NE(dlg, 0u);
    g_outside.hwndDlg = dlg;
    // Posted before the loop starts and recorded with the dialog open, so the dialog must be shown
    // before waiting messages are handed out.
    ASSERT_TRUE(WinPostMsg(outside, WM_USER, 0, 0));
    // Declared outside the script so that it outlives it and can be joined after the loop;
    // destroying a thread that is still joinable would terminate the program.
    std::thread poster;
    const DialogScript script([&](HWND) {
        WinInvalidateRect(outside, nullptr, FALSE);
        poster = std::thread([outside] { WinPostMsg(outside, WM_USER + 1, 0, 0); });
    });
    EXPECT_EQ(WinProcessDlg(dlg), DID_OK);
    poster.join();
    // An assertion, because the lines below index the events and sort from the second on.
    ASSERT_EQ(g_outside.events.size(), 3u);
    EXPECT_EQ(g_outside.events[0], "posted before, dialog open");
    // The paint and the thread's message may come in either order.
    std::sort(g_outside.events.begin() + 1, g_outside.events.end());
    EXPECT_EQ(g_outside.events,
        (std::vector<std::string> { "posted before, dialog open", "painted, dialog open",
            "posted by a thread, dialog open" }));
    WinDestroyWindow(dlg);
    WinDestroyWindow(outside);
}

TEST_F(Dialogs, ADialogIsModalAboveItsOwnerAndCentredOnIt)
{
    // The owner must be on screen, as the position and the returning focus are checked against it.
    ShowFrame();
    const DialogScript script([&](HWND dlg) {
        QWidget* dialog = PmWidgetOfWindow(dlg);
        // The dialog is a child widget of the client and yet a window of its own, which ties its
        // lifetime to the owner without drawing it inside.
        EXPECT_EQ(dialog->parentWidget(), PmWidgetOfWindow(client));
        EXPECT_TRUE(dialog->isWindow());
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        // The client is the owner, but the centre is measured against the frame around it.
        const QPoint owner = PmWidgetOfWindow(frame)->geometry().center();
        // One pixel of leeway, because halving odd and even sizes rounds differently.
        EXPECT_LE((dialog->geometry().center() - owner).manhattanLength(), 1);
        WinDismissDlg(dlg, DID_OK);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, nullptr, 0, kDialog, nullptr), DID_OK);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Focus comes back through events, so the test pumps them until it has arrived.
    EXPECT_TRUE(PumpUntil([&] { return PmWidgetOfWindow(client)->hasFocus(); }))
        << "the keyboard is back with the owner";
}

TEST_F(Dialogs, TabMovesThroughTheTabStopsInTemplateOrder)
{
    ShowFrame();
    std::vector<ULONG> forward;
    std::vector<ULONG> backward;
    const DialogScript script([&](HWND dlg) {
        // The focus may not have settled when the script starts, and the first recorded id depends
        // on it.
        ASSERT_TRUE(PumpUntil([] { return QApplication::focusWidget() != nullptr; }));
        forward.push_back(FocusId(dlg));
        // Four steps cover the four tab stops and the wrap, so the list has five ids with the
        // starting one and ends where it began.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward.push_back(FocusId(dlg));
        }
        for (int i = 0; i < 4; ++i) {
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the modifier still set.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward.push_back(FocusId(dlg));
        }
        WinDismissDlg(dlg, DID_CANCEL);
    });
    WinDlgBox(HWND_DESKTOP, client, nullptr, 0, kDialog, nullptr);
    // The hidden button and the check box without WS_TABSTOP are left out.
    EXPECT_EQ(forward, (std::vector<ULONG> { kField, DID_OK, DID_CANCEL, kOther, kField }));
    EXPECT_EQ(backward, (std::vector<ULONG> { kOther, DID_CANCEL, DID_OK, kField }));
}

TEST_F(Dialogs, ControlsTakeTheDialogsColoursAndFontUnlessTheyHaveTheirOwn)
{
    // The owner's font and colour must not reach the dialog.
    const char mono[] = "10.System Monospaced";
    ULONG green = 0x00FF00;
    // Both are set on the client before the load, so a control that inherited past the dialog
    // would show the monospaced font or green text.
    WinSetPresParam(client, PP_FONTNAMESIZE, sizeof mono, const_cast<char*>(mono));
    WinSetPresParam(client, PP_FOREGROUNDCOLOR, sizeof green, &green);
    const HWND dlg = Load();
    ASSERT_NE(dlg, 0u);
    const QWidget* name = ControlWidget(dlg, kName);
    const QWidget* field = ControlWidget(dlg, kField);
    const QWidget* ok = ControlWidget(dlg, DID_OK);
    const QWidget* check = ControlWidget(dlg, kCheck);

    EXPECT_EQ(PmWidgetOfWindow(dlg)->palette().color(QPalette::Window), Rgb(kDarkBlue));
    EXPECT_EQ(name->palette().color(QPalette::WindowText), Rgb(kRed));
    // Helvetica is not matched literally: the font that is really used is DejaVu Sans, which is
    // why QFontInfo is asked and not the requested font.
    EXPECT_EQ(QFontInfo(name->font()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(name->font()).pointSize(), 14);
    EXPECT_TRUE(QFontInfo(name->font()).bold());
    EXPECT_EQ(check->palette().color(QPalette::WindowText), Rgb(kYellow));
    EXPECT_EQ(ok->palette().color(QPalette::ButtonText), Rgb(kYellow));
    EXPECT_EQ(ok->palette().color(QPalette::Button), Rgb(kDarkBlue));
    EXPECT_EQ(field->palette().color(QPalette::Text), Rgb(kYellow));
    EXPECT_EQ(field->palette().color(QPalette::HighlightedText), Rgb(kRed));
    EXPECT_EQ(field->palette().color(QPalette::Highlight), Rgb(0));
    EXPECT_NE(field->palette().color(QPalette::Base), Rgb(kDarkBlue))
        << "an entry field keeps its own light background";
    for (const QWidget* w : { field, ok, check }) {
        const QFontInfo font(w->font());
        EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
        // Neither the template nor these controls name a font, so this is the default for dialogs.
        EXPECT_EQ(font.pointSize(), 10);
        EXPECT_FALSE(font.bold());
    }
    char value[64] = "";
    // A length of 0 means no font was found for the field, so the one set on the client does not
    // come through the query either.
    EXPECT_EQ(WinQueryPresParam(WinWindowFromID(dlg, kField), PP_FONTNAMESIZE, 0, nullptr,
                  sizeof value, value, 0),
        0u);

    // A change of the dialog's colour reaches the controls that inherit it.
    WinSetPresParam(dlg, PP_FOREGROUNDCOLOR, sizeof green, &green);
    EXPECT_EQ(field->palette().color(QPalette::Text), Rgb(green));
    EXPECT_EQ(check->palette().color(QPalette::WindowText), Rgb(green));
    EXPECT_EQ(name->palette().color(QPalette::WindowText), Rgb(kRed));
    WinDestroyWindow(dlg);
}

TEST_F(Dialogs, ADialogDestroyedWhileItRunsEndsItsLoop)
{
    const HWND dlg = Load();
    ASSERT_NE(dlg, 0u);
    // The loop loses its window while it runs, without a dismiss value, so it has to notice that
    // and return an error instead of waiting on.
    const DialogScript script([](HWND hwndDlg) { WinDestroyWindow(hwndDlg); });
    EXPECT_EQ(WinProcessDlg(dlg), DID_ERROR);
    EXPECT_FALSE(WinIsWindow(hab, dlg));
    // The client is a valid window but was not loaded as a dialog, so running it fails at once and
    // dismissing it is refused.
    EXPECT_EQ(WinProcessDlg(client), DID_ERROR) << "not a dialog";
    EXPECT_FALSE(WinDismissDlg(client, DID_OK));
}

} // namespace
