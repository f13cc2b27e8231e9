// The alarm: the system bell, which the program rings for input it refuses. Window thread only.
#pragma once

#include "platform/os2def.h"

inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;

// Sounds the system bell. Returns TRUE.
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);
