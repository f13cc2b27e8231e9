// Qt's mouse events into a window's button and movement messages. Internal to platform/pm.
#pragma once

#include "platform/os2def.h"

class QMouseEvent;
class QWidget;

namespace pm {

enum class MouseAction { Press, Release, Move, DoubleClick };

// Posts the message for a mouse event over widget, the widget of window hwnd: the button's
// DOWN, UP or DBLCLK, a third quick click's TRIPLECLK, or WM_MOUSEMOVE. Window thread.
void PostMouseEvent(HWND hwnd, const QWidget* widget, const QMouseEvent* event, MouseAction action);

} // namespace pm
