/*
 * Converts between window coordinates whose y counts upwards from the lowest screen edge and Qt's,
 * whose y counts downwards. Setting, querying and the on-screen test share DesktopTop for the
 * flip, so a position that was read can be set again while the screens stay the same. Nothing is
 * cached: each call reads the widgets and screens afresh, and off the window thread it returns
 * FALSE or 0.
 */
#include "platform/pm/pmpos.h"

#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/pmframe.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include <algorithm>

using namespace pm;

namespace {

// The height or width a frame part takes, 0 for none or one that is hidden.
int PartHeight(const QWidget* part)
{
    // isHidden, unlike isVisible, stays false for a part whose frame has yet to be shown, so such
    // a part still counts.
    return part && !part->isHidden() ? part->sizeHint().height() : 0;
}

int PartWidth(const QWidget* part)
{
    return part && !part->isHidden() ? part->sizeHint().width() : 0;
}

// The desktop's height: all screens together, so that y counts from the lowest screen edge.
int DesktopTop()
{
    // In Qt coordinates this is the bottom edge, since the virtual geometry may start at a y other
    // than 0.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().y() + screen->virtualGeometry().height() : 0;
}

constexpr int MIN_SHARED = 32;

} // namespace

BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient)
{
    const Window* frame = OnWindowThread() ? Find(hwndFrame) : nullptr;
    if (!frame || !prcl || !fClient || !frame->widget || frame->desc != &kFrameClass)
        return FALSE;
    // Laid out before the frame is shown, the parts give their own sizes.
    const QWidget* vert = WidgetOf(WinWindowFromID(hwndFrame, FID_VERTSCROLL));
    const QWidget* horz = WidgetOf(WinWindowFromID(hwndFrame, FID_HORZSCROLL));
    const auto* menu = frame->widget->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    prcl->xRight += PartWidth(vert);
    prcl->yBottom -= PartHeight(horz);
    prcl->yTop += PartHeight(menu);
    prcl->yBottom -= PartHeight(WidgetOf(WinWindowFromID(hwndFrame, FID_STATUSLINE)));
    return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    const Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || !w->widget || !w->widget->isWindow())
        return FALSE;
    QWidget* widget = w->widget;
    // Resizing comes first because the move below computes the top edge from the new height.
    if (fl & SWP_SIZE)
        widget->resize(std::max<LONG>(cx, 1), std::max<LONG>(cy, 1));
    if (fl & SWP_MOVE) {
        // The place and size are the window's own, without the window manager's border.
        const QSize size = widget->size();
        // With a desktop bottom of 1080, y 100 and height 400, Qt's top edge is 1080 - 100 - 400 =
        // 580.
        widget->setGeometry(
            int(x), DesktopTop() - int(y) - size.height(), size.width(), size.height());
    }
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp)
{
    const Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || !w->widget || !w->widget->isWindow() || !pswp)
        return FALSE;
    const QRect r = w->widget->geometry();
    *pswp = SWP { 0, r.height(), r.width(), DesktopTop() - r.y() - r.height(), r.x() };
    return TRUE;
}

BOOL WinIsRectOnScreen(const RECTL* prcl)
{
    if (!OnWindowThread() || !prcl || prcl->xRight <= prcl->xLeft || prcl->yTop <= prcl->yBottom)
        return FALSE;
    const int top = DesktopTop();
    // QRect's corner points are inclusive, hence the - 1: xLeft 0 and xRight 100 cover columns 0
    // to 99.
    const QRect rect(QPoint(int(prcl->xLeft), top - int(prcl->yTop)),
        QPoint(int(prcl->xRight) - 1, top - int(prcl->yBottom) - 1));
    const int cxNeed = std::min(rect.width(), MIN_SHARED);
    const int cyNeed = std::min(rect.height(), MIN_SHARED);
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Screens are tested one by one and shares are not added up: a rectangle 40 wide with 20
        // columns on each of two screens fails.
        const QRect shared = rect & screen->availableGeometry();
        if (shared.width() >= cxNeed && shared.height() >= cyNeed)
            return TRUE;
    }
    return FALSE;
}

LONG WinQuerySysValue(HWND, LONG iSysValue)
{
    const QScreen* screen = OnWindowThread() ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return 0;
    // These sizes are the primary screen's alone, whereas positions span all screens.
    switch (iSysValue) {
    case SV_CXSCREEN:
        return screen->geometry().width();
    case SV_CYSCREEN:
        return screen->geometry().height();
    case SV_CXFULLSCREEN:
        return screen->availableGeometry().width();
    case SV_CYFULLSCREEN:
        return screen->availableGeometry().height();
    default:
        return 0;
    }
}
