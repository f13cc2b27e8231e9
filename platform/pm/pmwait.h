// A wait on the window thread during which the windows stay alive on the screen: a timed step
// of the program (the break) must not freeze the window for its length.
#pragma once

#include "platform/os2def.h"

// Waits ulMs milliseconds while Qt repaints what is exposed, the window manager's ping and close
// requests are answered (a close arrives later as WM_CLOSE) and windows with an invalid region
// get their WM_PAINT. Neither input nor any posted message is dispatched: both wait, in their
// order, for the next WinGetMsg. Input that arrived meanwhile is put into the queue before the
// call returns, so a message the caller posts afterwards comes behind it. Off the window
// thread, or without a window system, it sleeps. When the program is to end (a signal), it
// returns at once; F3 alone, the exit key, pressed meanwhile ends the program as a signal does
// (WinPostMsg WM_QUIT, and the wait returns at once). Returns FALSE for a bad hab (after the
// sleep).
BOOL WinWaitPainting(HAB hab, ULONG ulMs);
