// The size and place of a top-level window and of the screen: WinCalcFrameRect, WinSetWindowPos
// and WinQueryWindowPos for a frame, WinQuerySysValue, WinIsRectOnScreen.
#pragma once

#include "platform/os2def.h"

inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;

// A window's place in desktop coordinates: x, y is its lower left corner, measured from the
// lower left corner of the desktop (all screens together), y upwards.
struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
};
using PSWP = SWP*;

inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXFULLSCREEN = 26; // what a window may take of the screen's width
inline constexpr LONG SV_CYFULLSCREEN = 27;

// With fClient TRUE, turns *prcl from the rectangle a frame's client is to have into the frame
// rectangle around it (menu bar, scroll bars and status line included; the window manager's
// border is not the frame's). FALSE for a window that is no frame; *prcl is then unchanged.
// Window thread.
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);

// Sets the size (fl SWP_SIZE) and the place (SWP_MOVE, desktop coordinates as in SWP) of a
// top-level window; other flags and the order are not taken, and the window manager may still
// place the window as it likes. FALSE for a window that is not top-level. Window thread.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);

// The screen's size in pixels, or what a window may take of it (the screen less the desktop's
// panels); 0 for any other value or without a screen. Window thread.
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

// Fills *pswp with the place and size of a top-level window (the window manager's border is not
// the window's), fl 0. FALSE, *pswp unchanged, for a window that is not top-level. Window thread.
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);

// TRUE when the rectangle (desktop coordinates) shares at least 32 by 32 pixels, or all of itself
// when smaller, with what some screen gives windows now; FALSE otherwise or without a screen.
// Window thread.
BOOL WinIsRectOnScreen(const RECTL* prcl);
