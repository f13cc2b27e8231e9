// For the layer's own tests only: the Qt widget behind a window, and back.
#pragma once

#include "platform/os2def.h"

class QWidget;

// The widget of hwnd (for a frame: its top-level window), or nullptr. Window thread only.
QWidget* PmWidgetOfWindow(HWND hwnd);
// The window whose widget is w or holds it (a control's inner field), or 0. Window thread only.
HWND PmHwndOfWidget(const QWidget* w);
