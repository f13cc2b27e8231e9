// Qt's mouse events into the button and movement messages, posted so that they keep their order
// with the keys.
#include "platform/pm/pmmouse.h"

#include "platform/pm/internal/core/pmkeys.h"
#include "platform/pm/internal/core/pmmouseevents.h"
#include "platform/pm/pmkbd.h"
#include "platform/pm/pmqueue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

#include <algorithm>

namespace pm {

namespace {

// Where and when the latest double click was: a press soon after it on the same place is a
// third click.
struct LastDoubleClick {
    HWND hwnd = 0;
    QPoint at;
    QElapsedTimer since;
};
LastDoubleClick g_last;

// The first message of button 1, 2 and 3 (DOWN); UP and DBLCLK follow it.
ULONG ButtonBase(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return WM_BUTTON1DOWN;
    case Qt::RightButton:
        return WM_BUTTON2DOWN;
    case Qt::MiddleButton:
        return WM_BUTTON3DOWN;
    default:
        return 0;
    }
}

bool IsThirdClick(HWND hwnd, const QPoint& at)
{
    const int ms = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    return g_last.hwnd == hwnd && g_last.since.isValid() && g_last.since.elapsed() <= ms
        && (at - g_last.at).manhattanLength() <= distance;
}

} // namespace

void PostMouseEvent(HWND hwnd, const QWidget* widget, const QMouseEvent* event, MouseAction action)
{
    const QPoint at = event->position().toPoint();
    // The pixel row counted from the bottom edge; positions outside the window stay signed.
    const auto x = SHORT(std::clamp(at.x(), -32768, 32767));
    const auto y = SHORT(std::clamp(widget->height() - 1 - at.y(), -32768, 32767));
    const MPARAM mp1 = MPFROM2SHORT(USHORT(x), USHORT(y));
    const MPARAM mp2 = MPFROM2SHORT(0, ShiftFlags(event->modifiers()));
    ULONG msg = 0;
    switch (action) {
    case MouseAction::Move:
        msg = WM_MOUSEMOVE;
        break;
    case MouseAction::Press:
        msg = ButtonBase(event->button());
        if (msg == WM_BUTTON1DOWN && IsThirdClick(hwnd, at)) {
            msg = WM_BUTTON1TRIPLECLK;
            g_last.since.invalidate();
        }
        break;
    case MouseAction::Release:
        msg = ButtonBase(event->button());
        msg = msg ? msg + 1 : 0;
        break;
    case MouseAction::DoubleClick:
        msg = ButtonBase(event->button());
        msg = msg ? msg + 2 : 0;
        if (event->button() == Qt::LeftButton) {
            g_last.hwnd = hwnd;
            g_last.at = at;
            g_last.since.start();
        }
        break;
    }
    if (msg)
        WinPostMsg(hwnd, msg, mp1, mp2);
}

} // namespace pm
