// The terminal view's subclassing window procedure: the menu and accelerator commands, and the
// keyboard (command entry and its transmission, the break on Esc, the scrolling keys).
#pragma once

#include "platform/os2def.h"
#include "platform/pm/pmqueue.h"

// The command line being typed: NUL-terminated 8-bit text without its line end. It holds at
// most 125 characters while LF after CR is set and 126 otherwise, so that the line, its CR,
// its LF and the NUL fit. Only ClientWindowProc changes it; a link restart leaves it alone.
// Window thread only.
inline constexpr ULONG COMMAND_SIZE = 128;
extern CHAR szCommand[COMMAND_SIZE];

// The view's own window procedure as it was before start-up subclassed the view; every
// message ClientWindowProc does not handle goes to it. Set once, at start-up.
extern PFNWP pfnScrollProc;

// WM_COMMAND and WM_CHAR are handled here and never passed on; every other message goes to
// pfnScrollProc and its result is returned. Does nothing and returns 0 while the view has no
// record. Window thread; called by the window system only.
MRESULT ClientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
