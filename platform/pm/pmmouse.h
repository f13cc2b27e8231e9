// The mouse: the button and movement messages a window receives while the pointer is over it, or
// while it holds the pointer because a button went down over it and is not yet released.
#pragma once

#include "platform/os2def.h"

// mp1: the pointer's position in window coordinates, x in the low and y in the high 16 bits, both
// signed (a window that holds the pointer learns of positions outside it, below 0 or beyond its
// size). mp2: the hit-test code (always 0) in the low and the KC_SHIFT, KC_CTRL and KC_ALT flags
// held at the time in the high 16 bits. Button 1 is the left button, 2 the right, 3 the middle.
// A double click comes as DOWN, UP, DBLCLK, UP; a third click soon after, on the same place, comes
// as TRIPLECLK in place of its DOWN.
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_BUTTON3DOWN = 0x0077;
inline constexpr ULONG WM_BUTTON3UP = 0x0078;
inline constexpr ULONG WM_BUTTON3DBLCLK = 0x0079;
inline constexpr ULONG WM_BUTTON1TRIPLECLK = 0x007B; // the layer's own

// The pointer position of a mouse message's mp1.
inline constexpr SHORT SHORT1FROMMPS(MPARAM mp)
{
    return SHORT(USHORT(mp & 0xFFFF));
}
inline constexpr SHORT SHORT2FROMMPS(MPARAM mp)
{
    return SHORT(USHORT((mp >> 16) & 0xFFFF));
}
