// The settings dialog and a message box under a real window manager (openbox on Xvfb), read as
// the window manager sees them: their titles, the actions it offers, where the box stands.
#include "client_fixture.h"

#include "base/report.h"
#include "seams/pmqt.h"
#include "seams/pmtest.h"
#include "support/dialog_script.h"
#include "support/process.h"
#include "support/settings_fixture.h"
#include "support/wait.h"
#include "support/xserver.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <set>
#include <sys/wait.h>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

// What the window manager makes of one window.
struct Managed {
    std::string title;
    std::set<std::string> actions; // _NET_WM_ALLOWED_ACTIONS, without the "_NET_WM_ACTION_"
    int x = 0, y = 0, cx = 0, cy = 0; // the window's place on the screen
};

// Gives one element per item: a whole atom or window for format 32, a single byte for format 8. A
// property that is absent, of another type or unreadable gives an empty vector, which the callers
// that wait take as "not yet". At most 1024 four-byte units are read.
std::vector<unsigned long> Property(Display* dpy, Window w, const char* name, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1024, False, type, &actual,
            &format, &n, &after, &data)
            == Success
        && data) {
        // Xlib hands out format 32 items as C longs, eight bytes each on a 64-bit system, so the
        // data must be stepped through as unsigned long and not as 32-bit integers.
        if (format == 32)
            values.assign(
                reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + n);
        else if (format == 8)
            values.assign(data, data + n);
        XFree(data);
    }
    return values;
}

// Waits (dispatching) until the window manager has taken the window on, then reads it.
bool ReadManaged(Display* dpy, Window w, Managed* pm)
{
    // The window manager sets this property itself, so its presence shows that the window was
    // taken on. Pumping between the looks keeps our own windows served meanwhile; after 15 s
    // without it the function gives false and leaves *pm as it was.
    const bool fManaged = testsupport::WaitUntil(
        [&] { return !Property(dpy, w, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM).empty(); }, 15s,
        [] { testsupport::PumpFor(10ms); });
    if (!fManaged)
        return false;
    // The bytes are appended, so *pm has to come in empty.
    for (unsigned long b : Property(dpy, w, "_NET_WM_NAME", XInternAtom(dpy, "UTF8_STRING", False)))
        pm->title += char(b);
    for (unsigned long atom : Property(dpy, w, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)) {
        char* psz = XGetAtomName(dpy, Atom(atom));
        std::string name = psz ? psz : "";
        XFree(psz);
        // "_NET_WM_ACTION_CLOSE" is kept as "CLOSE".
        pm->actions.insert(name.substr(std::string("_NET_WM_ACTION_").size()));
    }
    XWindowAttributes attrs {};
    XGetWindowAttributes(dpy, w, &attrs);
    Window child = 0;
    // A window manager may put the window inside a frame of its own, and attrs.x and attrs.y would
    // then count from that frame. Translating the window's corner (0, 0) to the root window gives
    // its place on the screen.
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &pm->x, &pm->y, &child);
    pm->cx = attrs.width;
    pm->cy = attrs.height;
    return true;
}

// The X server and openbox are started once and shared by all tests of the suite; each test has
// its own connection and main window. SetUp() has the main window managed and read into frame
// before the test begins, so a dialog or box can be compared with it.
class WindowManagerHints : public ClientFixture {
protected:
    // An ASSERT is not needed here: an early return leaves fRunning false, and SetUp() then fails
    // each test with the reason.
    static void SetUpTestSuite()
    {
        server = new testsupport::XServer();
        if (!server->running())
            return;
        // openbox has taken the screen over once it manages a window of ours. Now and then one
        // started beside others on a busy machine never does; another one is started then.
        Display* dpy = XOpenDisplay(server->display().c_str());
        if (!dpy)
            return;
        // The client list stays empty while there is no window to manage, so the probe is mapped
        // before openbox starts and its entry in the list is the sign waited for.
        const Window probe
            = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(dpy, probe);
        XFlush(dpy);
        for (int iTry = 0; iTry < 3 && !fRunning; ++iTry) {
            // Only one window manager can hold a screen, so the one from the last try has to be
            // gone first. In the first round there is none and this does nothing.
            StopWindowManager();
            wm = testsupport::Spawn({ "openbox" }, { "DISPLAY=" + server->display() });
            fRunning = wm > 0
                && testsupport::WaitUntil(
                    [&] {
                        return !Property(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST", XA_WINDOW)
                                    .empty();
                    },
                    15s);
        }
        XDestroyWindow(dpy, probe);
        XCloseDisplay(dpy);
    }
    static void StopWindowManager()
    {
        // The test for a positive pid matters: kill() with -1 would signal every process we may
        // signal. waitpid() returns once openbox has ended, and leaves no zombie.
        if (wm > 0) {
            ::kill(wm, SIGTERM);
            ::waitpid(wm, nullptr, 0);
        }
        wm = -1;
    }
    static void TearDownTestSuite()
    {
        // openbox is a client of the server, so it is ended before the server goes.
        StopWindowManager();
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // A failed ASSERT in SetUp() skips the test's body but not TearDown(), which is why dpy
        // starts as null and is checked there.
        ASSERT_TRUE(server->running()) << server->why();
        ASSERT_TRUE(fRunning) << "openbox never took the screen";
        ClientFixture::SetUp();
        RegisterResources();
        dpy = XOpenDisplay(server->display().c_str());
        ASSERT_NE(dpy, nullptr);
        WinShowWindow(hwndFrame, TRUE);
        ASSERT_TRUE(ReadManaged(dpy, Window(PmWidgetOfWindow(hwndFrame)->winId()), &frame));
    }

    void TearDown() override
    {
        if (dpy)
            XCloseDisplay(dpy);
        ClientFixture::TearDown();
    }

    static testsupport::XServer* server;
    static pid_t wm;
    static bool fRunning;
    Display* dpy = nullptr;
    Managed frame;
};

testsupport::XServer* WindowManagerHints::server = nullptr;
pid_t WindowManagerHints::wm = -1;
bool WindowManagerHints::fRunning = false;

TEST_F(WindowManagerHints, TheSettingsDialogIsTitledAndOffersNoMaximise)
{
    Managed dialog;
    bool fRead = false;
    // The script has to exist before the command is posted. It reads the dialog while that is
    // still up, then Esc closes it.
    const testsupport::DialogScript script([&](HWND dlg) {
        fRead = ReadManaged(dpy, Window(PmWidgetOfWindow(dlg)->winId()), &dialog);
        testsupport::PressEsc();
    });
    WinPostMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_SETTINGS), MPFROM2SHORT(CMDSRC_MENU, 0));
    Pump();
    ASSERT_TRUE(script.ran());
    ASSERT_TRUE(fRead) << "openbox never managed the dialog";
    EXPECT_EQ(dialog.title, "Pelmar Communications Parameters");
    EXPECT_FALSE(dialog.actions.count("MAXIMIZE_HORZ") || dialog.actions.count("MAXIMIZE_VERT"))
        << "a dialog of fixed size offers maximise";
    EXPECT_TRUE(dialog.actions.count("CLOSE"));
    // The same openbox offers these for the main window, so their absence above comes from the
    // dialog itself.
    EXPECT_TRUE(frame.actions.count("MINIMIZE") && frame.actions.count("MAXIMIZE_HORZ"))
        << "the main window keeps both";
}

TEST_F(WindowManagerHints, AMessageBoxStandsOverTheWindowWithItsWholeTitle)
{
    PmSetMessageBoxHook({}); // a real box this time
    Managed box;
    bool fRead = false;
    int cxTitle = 0;
    // Set before ReportError(), which returns only when the box is closed: the timer fires in the
    // box's own event loop. If no message box is active then, fRead stays false and the test
    // fails.
    QTimer::singleShot(100ms, [&] {
        auto* widget = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!widget)
            return;
        fRead = ReadManaged(dpy, Window(widget->winId()), &box);
        // Measured before accept(), while the box is certain to exist.
        cxTitle = widget->fontMetrics().horizontalAdvance(widget->windowTitle());
        widget->accept();
    });
    ReportError("Couldn't open '%s'", "COM2");
    ASSERT_TRUE(fRead) << "openbox never managed the box";
    EXPECT_EQ(box.title, "Pelmar") << "the task title before the frame has one";
    // The centres are compared: a frame at 0 of width 640 has 320, a box at 190 of width 300 has
    // 340, so dx is 20 and passes.
    const int dx = (box.x + box.cx / 2) - (frame.x + frame.cx / 2);
    const int dy = (box.y + box.cy / 2) - (frame.y + frame.cy / 2);
    EXPECT_LE(std::abs(dx), 40) << "not centred over the window";
    EXPECT_LE(std::abs(dy), 40) << "not centred over the window";
    EXPECT_GT(box.cx, cxTitle + 60) << "the title would be cut";
    EXPECT_FALSE(box.actions.count("MAXIMIZE_HORZ"));
}

} // namespace
