// The points where a library linked beside the layer may watch the window system or stand in
// for a part of it. The layer fills no slot, so a program linked with the layer alone pays one
// pointer test at each point and nothing else. A library fills the slots from its static
// initialisers, before main, and leaves them alone afterwards; what its functions do once
// called is its own business. Internal to platform/pm and to the libraries built on it. Every
// slot is called on the window thread.
#pragma once

#include "platform/os2def.h"

#include <string_view>

namespace pm {

struct Extension {
    // WinInitialize has made the application object / WinTerminate is about to destroy it.
    void (*started)() = nullptr;
    void (*stopping)() = nullptr;

    // Called before a box is shown or the bell rung; returning true stands in for it, and
    // *pulResult is then WinMessageBox's result.
    bool (*messageBox)(HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle,
        ULONG* pulResult)
        = nullptr;
    bool (*alarm)(HWND hwndDesktop, ULONG rgfType) = nullptr;

    // WinGetMsg has found the queue empty and is about to wait. The slot may post, destroy
    // windows or end the window system.
    void (*idle)() = nullptr;
    // WinShowWindow has put a top-level window on the screen for the first time.
    void (*shown)(HWND hwnd) = nullptr;

    // The text whose drawing framePresented reports; empty (or no slot) for none.
    std::string_view (*watchedText)() = nullptr;
    // A window the program paints has handed a frame to the screen; watched is the drawing of
    // the watched text in it, from that text to the end of the drawing, empty when none.
    void (*framePresented)(HWND hwnd, std::string_view watched) = nullptr;
    // The mark posted by PostQueueMark has reached the front of the queue: every message
    // posted before it has been handed out.
    void (*markReached)() = nullptr;
};

// The one table. Constant-initialised, so that static initialisers may fill it in any order.
Extension& Extensions();

// The layer's own message numbers, which WinPostMsg refuses from its callers. They lie above
// the 16-bit numbers of the window system and of the program (WM_USER upward).
inline constexpr ULONG LAYER_MSG_FIRST = 0xFFFF0000;

// Posts the mark behind everything posted so far; it never reaches a window procedure.
// Returns FALSE when the queue is not open. Window thread.
// Locking: takes the queue's lock.
BOOL PostQueueMark();

} // namespace pm
