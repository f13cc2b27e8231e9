// Painting: presentation spaces, invalid regions, updating and scrolling windows, and the valid
// part of a window that is resized. A window of a class the program registered keeps its current
// pixels; drawing through a presentation space goes into them, and the screen shows them.
// Window thread only.
#pragma once

#include "platform/os2def.h"

using HRGN = LHANDLE;

// WM_CALCVALIDRECTS results: where the pixels that stay valid keep their place on a resize.
inline constexpr ULONG CVR_ALIGNLEFT = 0x0001;
inline constexpr ULONG CVR_ALIGNBOTTOM = 0x0002;
inline constexpr ULONG CVR_ALIGNRIGHT = 0x0004;
inline constexpr ULONG CVR_ALIGNTOP = 0x0008;
inline constexpr ULONG CVR_REDRAW = 0x0010;

// WinScrollWindow flags.
inline constexpr ULONG SW_SCROLLCHILDREN = 0x0001;
inline constexpr ULONG SW_INVALIDATERGN = 0x0002;

// Region complexity, as WinScrollWindow returns it.
inline constexpr LONG RGN_ERROR = 0;
inline constexpr LONG RGN_NULL = 1;
inline constexpr LONG RGN_RECT = 2;
inline constexpr LONG RGN_COMPLEX = 3;

// Colours for WinFillRect: the presentation space's background and foreground.
inline constexpr LONG CLR_DEFAULT = -3;
inline constexpr LONG CLR_BACKGROUND = 0;
inline constexpr LONG CLR_NEUTRAL = 7;

// Starts painting hwnd: returns a presentation space (hps, when given, or a new one) that draws
// only inside the window's invalid region, which is validated, and stores the region's bounding
// rectangle in *prclPaint (when given). Returns 0 for a bad window.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
// Ends painting; a presentation space WinBeginPaint made is released.
BOOL WinEndPaint(HPS hps);

// A presentation space that draws anywhere in hwnd, with the window's font and the default
// colours; 0 for a bad window. Release it with WinReleasePS.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);

// Marks the rectangle (nullptr: the whole window) invalid so that a WM_PAINT follows;
// fIncludeChildren also invalidates the children.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);

// Stores the bounding rectangle of the window's invalid region in *prcl (when given). Returns
// whether the window has an invalid region.
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl);

// Sends the window (and then its children) its pending WM_PAINT at once, if it has one.
BOOL WinUpdateWindow(HWND hwnd);

// Moves the pixels of prclScroll (nullptr: the whole window), cut to prclClip when given, by dx
// to the right and dy upwards, together with the pending invalid region; the uncovered part is
// cleared to the background at once and, with SW_INVALIDATERGN, invalidated. Its bounding
// rectangle goes to *prclUpdate when given; hrgnUpdate must be 0. Returns RGN_NULL when nothing
// was uncovered, RGN_RECT or RGN_COMPLEX otherwise, RGN_ERROR for a bad window.
LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, const RECTL* prclScroll, const RECTL* prclClip,
    HRGN hrgnUpdate, PRECTL prclUpdate, ULONG fs);

// Fills the rectangle with CLR_BACKGROUND, or with the foreground for CLR_NEUTRAL or
// CLR_DEFAULT, within the presentation space's clip. FALSE for another colour or a bad hps.
BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);
