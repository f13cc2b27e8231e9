// Presentation spaces and invalid regions inside the layer. Internal to platform/pm.
#pragma once

#include "platform/pm/pmglyphs.h"

#include "platform/os2def.h"

#include <QFont>
#include <QRegion>

#include <memory>

namespace pm {

class Canvas;
struct Window;

struct PresSpace {
    HWND hwnd = 0;
    bool fromBeginPaint = false; // WinEndPaint releases it
    bool clipped = false; // drawing only inside clip
    QRegion clip; // widget coordinates
    QFont font;
    QRgb foreground = 0;
    QRgb background = 0;
    std::shared_ptr<const GlyphSet> glyphs; // font in foreground, made on first use
    POINTL current { 0, 0 };
};

// The presentation space of hps whose window still exists, or nullptr.
PresSpace* FindPresSpace(HPS hps);

// The canvas of a window the program paints, or nullptr.
Canvas* CanvasOf(HWND hwnd);

// The glyphs of the presentation space's font and colour at its window's device pixel ratio.
const std::shared_ptr<const GlyphSet>& GlyphsOf(PresSpace& ps, const Canvas& canvas);

// Adds region (widget coordinates) to the window's invalid region; for a window the program
// does not paint, has Qt repaint it instead.
void Invalidate(Window& w, const QRegion& region);
// Replaces the window's invalid region (after a scroll or a resize moved it).
void SetInvalid(Window& w, QRegion region);

// Offers the part of a frame's client that a resize or showing uncovered to WM_ERASEBACKGROUND;
// when the client answers TRUE, the part is erased to the background.
void EraseBackground(HWND hwndClient, const QRegion& region);

// Whether a window has waited for its WM_PAINT at least a display frame.
bool PaintOverdue(const Window& w);
// A WM_PAINT is about to be handed out for w: its wait starts afresh.
void PaintHandedOut(Window& w);

// Paints a top-level window that is being shown for the first time, with its children, and has
// Qt put the picture on the screen before returning.
void PutOnScreen(HWND hwnd);

// Releases every presentation space and the glyph cache. Called by WinTerminate.
void EndPainting();

} // namespace pm
