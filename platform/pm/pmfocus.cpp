/*
 * Moves the keyboard focus to a window's widget and activates its top-level window, after checking
 * the thread and the window.
 */
#include "platform/pm/pmfocus.h"

#include "platform/pm/internal/controls/pmcontrol.h"
#include "platform/pm/internal/core/pmtable.h"

#include <QWidget>

using namespace pm;

BOOL WinSetFocus(HWND, HWND hwnd)
{
    if (!OnWindowThread() || !CanTakeFocus(hwnd))
        return FALSE;
    QWidget* widget = WidgetOf(hwnd);
    if (!widget)
        return FALSE;
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    return TRUE;
}
