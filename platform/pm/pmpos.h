// The size of a top-level window and of the screen: WinCalcFrameRect, WinSetWindowPos for a
// frame's size, WinQuerySysValue.
#pragma once

#include "platform/os2def.h"

inline constexpr ULONG SWP_SIZE = 0x0001;

inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXFULLSCREEN = 26; // what a window may take of the screen's width
inline constexpr LONG SV_CYFULLSCREEN = 27;

// With fClient TRUE, turns *prcl from the rectangle a frame's client is to have into the frame
// rectangle around it (menu bar, scroll bars and status line included; the window manager's
// border is not the frame's). FALSE for a window that is no frame; *prcl is then unchanged.
// Window thread.
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);

// Sets the size of a top-level window (fl SWP_SIZE; other flags, the order and the position are
// not taken). FALSE for a window that is not top-level. Window thread.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);

// The screen's size in pixels, or what a window may take of it (the screen less the desktop's
// panels); 0 for any other value or without a screen. Window thread.
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
