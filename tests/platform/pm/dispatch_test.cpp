// Windows destroyed from inside the messages that the layer's own calls send: showing a window
// (WM_SIZE, the first WM_PAINT), running a dialog and dismissing it. The calls must notice and
// return; the sanitizer build shows any record used after it went.
#include "platform/pm/pmdlgtemplate.h"
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "support/pm_fixture.h"

#include <QEvent>
#include <QWidget>

#include <functional>

using namespace testsupport;

namespace {

constexpr ULONG kDialog = 910;
constexpr USHORT kPainted = 10;

// The one message a test is after, and the window it destroys when that message comes.
ULONG g_destroyOn = 0;
HWND g_victim = 0;
int g_seen = 0;

MRESULT DestroyingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == g_destroyOn && g_victim) {
        ++g_seen;
        const HWND victim = g_victim;
        g_victim = 0;
        WinDestroyWindow(victim);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

constexpr DLGITEMRES kItems[] = {
    { "DestroyingChild", kPainted, "", WS_VISIBLE, 4, 4, 40, 20 },
    { WC_BUTTON, DID_OK, "OK", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 50, 4, 28, 14 },
};
constexpr DLGTEMPLATERES kTemplate
    = { kDialog, "Destroyed", FS_DLGBORDER, FCF_TITLEBAR, 100, 60, nullptr, kItems, 2 };

class DestroyInside : public PmFixture {
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, "Destroying", DestroyingProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab, "DestroyingChild", DestroyingProc, 0, 0));
        ASSERT_TRUE(PmAddDialog(&kTemplate));
        g_destroyOn = 0;
        g_victim = 0;
        g_seen = 0;
    }
};

// Hiding a dialog runs whatever Qt delivers on the way; here that destroys the dialog.
class DestroyOnHide : public QObject {
public:
    explicit DestroyOnHide(HWND hwnd)
        : m_hwnd(hwnd)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && m_hwnd) {
            const HWND hwnd = m_hwnd;
            m_hwnd = 0;
            WinDestroyWindow(hwnd);
        }
        return false;
    }

private:
    HWND m_hwnd;
};

TEST_F(DestroyInside, ShowingAWindowWhoseSizeOrFirstPaintDestroysIt)
{
    for (const ULONG msg : { ULONG(WM_SIZE), ULONG(WM_PAINT) }) {
        SCOPED_TRACE(msg == WM_SIZE ? "WM_SIZE" : "WM_PAINT");
        const HWND hwnd = WinCreateWindow(
            HWND_DESKTOP, "Destroying", "", 0, 0, 0, 120, 80, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(hwnd, 0u);
        g_destroyOn = msg;
        g_victim = hwnd;
        g_seen = 0;
        WinShowWindow(hwnd, TRUE);
        EXPECT_EQ(g_seen, 1);
        EXPECT_FALSE(WinIsWindow(hab, hwnd));
        PumpFor(std::chrono::milliseconds(20));
    }
}

TEST_F(DestroyInside, ADialogDestroyedWhileItIsShownEndsItsRunAtOnce)
{
    for (const ULONG msg : { ULONG(WM_SIZE), ULONG(WM_PAINT) }) {
        SCOPED_TRACE(msg == WM_SIZE ? "WM_SIZE" : "WM_PAINT");
        const HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, kDialog, nullptr);
        ASSERT_NE(dlg, 0u);
        g_destroyOn = msg;
        g_victim = dlg;
        g_seen = 0;
        // The old code waited in the dialog's loop for ever once the dialog was gone.
        EXPECT_EQ(WinProcessDlg(dlg), DID_ERROR);
        EXPECT_EQ(g_seen, 1);
        EXPECT_FALSE(WinIsWindow(hab, dlg));
    }
}

TEST_F(DestroyInside, ADialogDestroyedWhileDismissingItReturnsTheResult)
{
    // Dismissed from inside its loop, and dismissed before it runs.
    for (const bool running : { true, false }) {
        SCOPED_TRACE(running ? "running" : "not running");
        const HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, kDialog, nullptr);
        ASSERT_NE(dlg, 0u);
        DestroyOnHide filter(dlg);
        PmWidgetOfWindow(dlg)->installEventFilter(&filter);
        if (running) {
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_OK));
        } else {
            WinShowWindow(dlg, TRUE);
            EXPECT_TRUE(WinDismissDlg(dlg, DID_CANCEL));
        }
        EXPECT_FALSE(WinIsWindow(hab, dlg));
    }
}

} // namespace
