// For the layer's own tests only: the Qt widget behind a window.
#pragma once

#include "platform/os2def.h"

class QWidget;

// The widget of hwnd (for a frame: its top-level window), or nullptr. Window thread only.
QWidget* PmWidgetOfWindow(HWND hwnd);
