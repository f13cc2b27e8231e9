// The terminal view's subclassing window procedure: the menu and accelerator commands, and the
// keyboard (command entry and its transmission, the break on Esc, the scrolling keys, command
// recall on F2 and Shift+F2), and the text size on Ctrl+wheel.
#pragma once

#include "base/appdata.h"
#include "platform/os2def.h"
#include "platform/pm/pmqueue.h"
#include "ui/cmdline.h"

// Subclasses the terminal view hwndClient with ClientWindowProc, keeping the view's own window
// procedure for every message ClientWindowProc does not handle. Once at start-up, after the view
// is made. Window thread.
void SubclassClientWindow(HWND hwndClient);

// Handles WM_COMMAND and WM_CHAR, returning 0, and never passes them on; likewise the link's
// UM_BREAKOVER and UM_INITSTRING (an Esc pressed during a break is dropped, and so is a
// repeated Esc; a half-typed line waits while the init string goes out, which is kept out of
// command recall), and WM_MOUSEWHEEL (a notch of Ctrl+wheel is a text size step). Every other
// message goes to the view's own procedure, whose result it returns. Does nothing and returns 0
// while the view has no record. Window thread; called by the window system only.
MRESULT ClientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
