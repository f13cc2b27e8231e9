// For the layer's own tests only: the Qt widget behind a window and back, and the pixels a
// window holds.
#pragma once

#include "platform/os2def.h"

#include <QImage>

class QWidget;

// The widget of hwnd (for a frame: its top-level window), or nullptr. Window thread only.
QWidget* PmWidgetOfWindow(HWND hwnd);

// The current pixels of a window the program paints, with everything drawn into it so far, at
// the screen's device pixel ratio; a null image for any other window. Window thread only.
QImage PmWindowPixels(HWND hwnd);

// One character cell as the window draws byte: the glyph in the window's font and default text
// colour on its default background, at the screen's device pixel ratio. Window thread only.
QImage PmGlyphCell(HWND hwnd, unsigned char byte);
// The window whose widget is w or holds it (a control's inner field), or 0. Window thread only.
HWND PmHwndOfWidget(const QWidget* w);
