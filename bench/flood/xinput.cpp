/*
 * Plays the user on an X display: it finds a program's window, puts the pointer on it and sends
 * fake button and key events through the XTest extension. These events name no window, so the
 * server gives a button to the window under the pointer and a key to the one with the input focus;
 * pointAtWindow therefore comes before clicks. All methods share one connection, null when it
 * could not be opened or lacks XTest, and use it without testing, so a caller checks that first.
 */
#include "bench/flood/xinput.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <thread>

namespace {

// X has no wheel event: a notch is a press and release of button 4 or 5.
constexpr unsigned kWheelUp = 4;
constexpr unsigned kWheelDown = 5;

// The window's title: _NET_WM_NAME (UTF-8) where set, else WM_NAME.
std::string TitleOf(Display* display, Window window)
{
    std::string title;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The length of 1024 counts 32-bit units, so at most 4096 bytes are read. A window without the
    // property still gives Success but null data, which leads on to WM_NAME.
    if (XGetWindowProperty(
            display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

} // namespace

XInput::XInput(const std::string& display)
    : m_display(XOpenDisplay(display.c_str()))
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (m_display && !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

XInput::~XInput()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// Polls until the deadline. An empty title matches any viewable window, otherwise it must match
// exactly. Only the root's direct children are searched, so a window reparented into a window
// manager's frame is not found by its own title.
bool XInput::pointAtWindow(const std::string& title, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const Window root = DefaultRootWindow(m_display);
    while (std::chrono::steady_clock::now() < deadline) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, root, &rootReturn, &parent, &children, &count)) {
            XWindowAttributes best {};
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes a {};
                if (!XGetWindowAttributes(m_display, children[i], &a) || a.map_state != IsViewable
                    || (!title.empty() && TitleOf(m_display, children[i]) != title))
                    continue;
                if (a.width * a.height > best.width * best.height)
                    best = a;
            }
            XFree(children);
            // A window the size of a tooltip is not the program's yet.
            if (best.width >= 200 && best.height >= 100) {
                // The parent is the root, so x and y are already screen coordinates: 800x600 at
                // (10, 20) gives (410, 320).
                XTestFakeMotionEvent(
                    m_display, -1, best.x + best.width / 2, best.y + best.height / 2, 0);
                // Waits until the server has handled the motion, so that the pointer is there on
                // return.
                XSync(m_display, False);
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void XInput::wheelUp()
{
    click(kWheelUp);
}

void XInput::wheelDown()
{
    click(kWheelDown);
}

void XInput::rightClick()
{
    click(3);
}

bool XInput::press(unsigned long keysym)
{
    // Zero means that no key bears this symbol. For XK_A the key's first symbol is XK_a, so Shift
    // is held around it.
    const KeyCode code = XKeysymToKeycode(m_display, KeySym(keysym));
    if (code == 0)
        return false;
    // The key's first symbol is the unshifted one; any other needs Shift.
    const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != KeySym(keysym);
    const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
    XFlush(m_display);
    // Typed at a pace a toolkit's input method keeps up with.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

// Stops at the first character without a key, with those before it already typed.
bool XInput::type(const std::string& text)
{
    for (const char c : text)
        if (!press(static_cast<unsigned char>(c))) // Latin-1 keysyms are the characters
            return false;
    return true;
}

bool XInput::key(const char* keysymName)
{
    const KeySym sym = XStringToKeysym(keysymName);
    return sym != NoSymbol && press(sym);
}

bool XInput::ctrlShiftKey(const char* keysymName)
{
    const KeySym sym = XStringToKeysym(keysymName);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
    if (code == 0)
        return false;
    const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
    XTestFakeKeyEvent(m_display, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
    XTestFakeKeyEvent(m_display, ctrl, False, CurrentTime);
    XFlush(m_display);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

void XInput::click(unsigned button)
{
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XFlush(m_display);
}

// Unlike press, holds no Shift and does not sleep, so a caller timing the echo does not wait here.
// The keysym must be on the keyboard, unshifted.
void XInput::typeKey(unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XFlush(m_display);
}
