// Painting: invalid regions and the valid part of a window that is resized.
// Window thread only.
#pragma once

#include "platform/os2def.h"

// WM_CALCVALIDRECTS results: where the pixels that stay valid keep their place on a resize.
inline constexpr ULONG CVR_ALIGNLEFT = 0x0001;
inline constexpr ULONG CVR_ALIGNBOTTOM = 0x0002;
inline constexpr ULONG CVR_ALIGNRIGHT = 0x0004;
inline constexpr ULONG CVR_ALIGNTOP = 0x0008;
inline constexpr ULONG CVR_REDRAW = 0x0010;

// Marks the rectangle (nullptr: the whole window) invalid so that a WM_PAINT follows;
// fIncludeChildren also invalidates the children.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
