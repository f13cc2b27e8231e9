// The terminal view: the frame's client window. It paints the visible part of the log in the
// configured font, keeps the frame's scroll bars in step with its scroll positions, scrolls on
// their commands, follows new text and adapts to a new font and a new log geometry.
#pragma once

#include "base/appdata.h"

#include "platform/pm/pmwin.h"

// The view's window class.
inline constexpr PCSZ TERMINAL_VIEW_CLASS = "PelmarScrollClass";

// Creates the view as the client (FID_CLIENT) of hwndFrame, with a ScrollData for pAppData in
// its window word 0, gives it the font pAppData->pszFont and ranges the scroll bars. Returns
// TRUE; when the class cannot be registered or the window cannot be made there is no view, and
// the frame shows no log. Window thread, after the log store exists and before the frame is
// shown.
BOOL CreateTerminalView(HWND hwndFrame, PAPPDATA pAppData);

// Shows or hides the time stamps' gutter left of the text (pAppData->fTimeStamps at creation):
// the text keeps the log's columns and moves right of it, so that fewer of them fit the window;
// the bar follows and the view is painted again. Window thread.
void ShowTimeStampGutter(HWND hwndView, BOOL fShow);

// The view's window procedure, registered for TERMINAL_VIEW_CLASS. Window thread.
// Locking: its paint, its notice handling, clearing and UM_RESIZED take the log lock, so no
// message may be sent to the view while the log lock is held.
MRESULT ScrollWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
