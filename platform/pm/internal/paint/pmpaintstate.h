// The paint state of the windows: the invalid region each one waits to have painted, and which
// window's WM_PAINT is due. Internal to platform/pm; window thread only.
#pragma once

#include "platform/pm/internal/core/pmtable.h"

namespace pm {

// Adds region (widget coordinates) to the window's invalid region; for a window the program
// does not paint, has Qt repaint it instead.
void Invalidate(Window& w, const QRegion& region);
// Replaces the window's invalid region (after a scroll or a resize moved it).
void SetInvalid(Window& w, QRegion region);

// Whether a window has waited for its WM_PAINT at least a display frame.
bool PaintOverdue(const Window& w);
// A WM_PAINT is about to be handed out for w: its wait starts afresh.
void PaintHandedOut(Window& w);

// A WM_PAINT for the first window, in creation order, that waits for one; with overdueOnly only
// for one that has waited a display frame. False when there is none.
bool TakePaint(QMSG* pqmsg, bool overdueOnly);

} // namespace pm
