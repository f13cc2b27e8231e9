// The frame window inside the layer: its client, its accelerator table, and the frame that a
// window belongs to. Internal to platform/pm.
#pragma once

#include "platform/pm/internal/core/pmtable.h"

namespace pm {

// What a frame keeps beside its window record.
struct FrameData : ClassData {
    ULONG flCreateFlags = 0;
    ULONG idResources = 0;
    ULONG idAccelTable = 0; // 0: none loaded
};

// The frame a window belongs to (itself, or its nearest frame ancestor), or nullptr.
Window* FrameOf(HWND hwnd);
// A frame's client window (its child FID_CLIENT), or 0.
HWND FrameClient(const Window& frame);

// Turns a key-down WM_CHAR that matches the accelerator table of the frame it is for into
// WM_COMMAND to the frame's client (or the frame). Returns true when *pqmsg was changed.
// Locking: takes the resource table's lock.
bool TranslateAccelerator(QMSG* pqmsg);

} // namespace pm
