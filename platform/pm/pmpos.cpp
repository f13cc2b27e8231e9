#include "platform/pm/pmpos.h"

#include "platform/pm/pmframe.h"
#include "platform/pm/pmtable.h"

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
    return part && !part->isHidden() ? part->sizeHint().height() : 0;
}

int PartWidth(const QWidget* part)
{
    return part && !part->isHidden() ? part->sizeHint().width() : 0;
}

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

BOOL WinSetWindowPos(HWND hwnd, HWND, LONG, LONG, LONG cx, LONG cy, ULONG fl)
{
    const Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || !w->widget || !w->widget->isWindow())
        return FALSE;
    if (fl & SWP_SIZE)
        w->widget->resize(std::max<LONG>(cx, 1), std::max<LONG>(cy, 1));
    return TRUE;
}

LONG WinQuerySysValue(HWND, LONG iSysValue)
{
    const QScreen* screen = OnWindowThread() ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return 0;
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
