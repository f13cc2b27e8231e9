// The window during a break on a real X server: the break's waits run on the window thread, and
// meanwhile the window shows the "[break]" mark, repaints what is uncovered and answers the
// window manager's ping. A second X client plays the window manager and the user's eye.
#include "client_fixture.h"

#include "seams/pmqt.h"
#include "support/netpeer.h"
#include "support/xserver.h"

#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <thread>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

struct Area {
    Window window;
    int x, y, cx, cy;
};

// The pixels of the area as the X server holds them.
std::vector<unsigned long> Grab(Display* dpy, const Area& a)
{
    std::vector<unsigned long> pixels;
    XImage* image
        = XGetImage(dpy, a.window, a.x, a.y, unsigned(a.cx), unsigned(a.cy), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < a.cy; ++y)
        for (int x = 0; x < a.cx; ++x)
            pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// Sends _NET_WM_PING to the window, as a window manager does, and waits for the answer at the
// root window. True when it came within the time.
bool Ping(Display* dpy, Window window, std::chrono::milliseconds timeout)
{
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    XEvent ev {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(ping);
    ev.xclient.data.l[1] = CurrentTime;
    ev.xclient.data.l[2] = long(window);
    XSendEvent(dpy, window, False, NoEventMask, &ev);
    XFlush(dpy);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(dpy) > 0) {
            XEvent got;
            XNextEvent(dpy, &got);
            if (got.type == ClientMessage && got.xclient.message_type == protocols
                && Atom(got.xclient.data.l[0]) == ping && Window(got.xclient.data.l[2]) == window)
                return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Maps a window over the area and takes it away again, which leaves the area to be repainted.
void CoverAndUncover(Display* dpy, const Area& a)
{
    XSetWindowAttributes attrs {};
    attrs.override_redirect = True;
    attrs.background_pixel = 0xFF0000;
    Window child = 0;
    int rx = 0;
    int ry = 0;
    XTranslateCoordinates(dpy, a.window, DefaultRootWindow(dpy), a.x, a.y, &rx, &ry, &child);
    const Window cover
        = XCreateWindow(dpy, DefaultRootWindow(dpy), rx, ry, unsigned(a.cx), unsigned(a.cy), 0,
            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    std::this_thread::sleep_for(100ms);
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
}

class BreakPaint : public ClientFixture {
protected:
    static void SetUpTestSuite() { server = new testsupport::XServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(server->running()) << server->why();
        ClientFixture::SetUp();
        Open();
        WinShowWindow(hwndFrame, TRUE);
        testsupport::PumpFor(500ms);
    }

    static testsupport::XServer* server;
};

testsupport::XServer* BreakPaint::server = nullptr;

TEST_F(BreakPaint, TheMarkIsShownTheWindowRepaintsAndAnswersThePingDuringTheBreak)
{
    QWidget* frame = PmWidgetOfWindow(hwndFrame);
    QWidget* view = PmWidgetOfWindow(hwndView);
    ASSERT_TRUE(frame && view);
    const QPoint at = view->mapTo(frame, QPoint(0, 0));
    // The first row, where the mark goes.
    const Area area { Window(frame->winId()), at.x(), at.y(), 100, 20 };

    XInitThreads();
    Display* dpy = XOpenDisplay(server->display().c_str());
    ASSERT_NE(dpy, nullptr);
    const std::vector<unsigned long> before = Grab(dpy, area);
    ASSERT_FALSE(before.empty());

    std::atomic<bool> fBreakOver { false };
    bool fMarkShown = false;
    bool fPinged = false;
    bool fRepainted = false;
    bool fDuringBreak = false;
    std::thread eye([&] {
        std::this_thread::sleep_for(400ms);
        const std::vector<unsigned long> marked = Grab(dpy, area);
        fMarkShown = marked != before;
        fPinged = Ping(dpy, area.window, 500ms);
        CoverAndUncover(dpy, area);
        std::this_thread::sleep_for(200ms);
        fRepainted = Grab(dpy, area) == marked;
        fDuringBreak = !fBreakOver;
    });
    Key(KC_VIRTUALKEY, 0, VK_ESC);
    fBreakOver = true;
    eye.join();
    XCloseDisplay(dpy);
    EXPECT_TRUE(fDuringBreak) << "the checks took longer than the break";
    EXPECT_TRUE(fMarkShown) << "\"[break]\" is not on the screen during the break";
    EXPECT_TRUE(fPinged) << "the ping was not answered during the break";
    EXPECT_TRUE(fRepainted) << "the uncovered area was not repainted during the break";
    EXPECT_EQ(Row(0), "[break]");
}

// A network port's connect waits up to 3 s with the window painting. The keys typed meanwhile
// stayed with Qt until some later event of the X server came, and then went to the box that
// said the connect had failed, not to the command line: they must be the view's, queued in
// their order, by the time the connect's wait is over.
TEST_F(BreakPaint, KeysTypedWhileAConnectIsPendingAreTheViewsWhenItEnds)
{
    testsupport::NetPeer silent(testsupport::NetPeer::Mode::Silent);
    SetDevice(silent.name());
    QWidget* frame = PmWidgetOfWindow(hwndFrame);
    ASSERT_TRUE(testsupport::XDoTool({ "windowfocus", "--sync", std::to_string(frame->winId()) }));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return PmWidgetOfWindow(hwndView)->hasFocus(); }));
    std::thread user([] {
        std::this_thread::sleep_for(500ms);
        testsupport::XDoTool({ "type", "--delay", "30", "abc" });
    });
    EXPECT_EQ(OpenPort(app.get()), HFILE_INVALID);
    user.join();
    std::string typed;
    QMSG qmsg;
    while (WinPeekMsg(hab, &qmsg, hwndView, WM_CHAR, WM_CHAR, PM_REMOVE))
        if ((SHORT1FROMMP(qmsg.mp1) & (KC_CHAR | KC_KEYUP)) == KC_CHAR)
            typed += char(CHAR1FROMMP(qmsg.mp2));
    EXPECT_EQ(typed, "abc");
    ASSERT_EQ(boxes.size(), 1u);
}

} // namespace
