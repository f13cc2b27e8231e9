// The keyboard focus.
#pragma once

#include "platform/os2def.h"

// Gives hwnd the keyboard focus (hwndDesktop is HWND_DESKTOP) and activates its top-level
// window. Returns FALSE when hwnd does not exist or cannot take the focus. Window thread only.
BOOL WinSetFocus(HWND hwndDesktop, HWND hwnd);
