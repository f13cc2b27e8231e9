// Command ids of the menu and the accelerators, arriving as WM_COMMAND at the view.
#pragma once

#include "platform/os2def.h"

inline constexpr USHORT IDM_SETTINGS = 10;
inline constexpr USHORT IDM_ABOUT = 11;
inline constexpr USHORT IDM_EXIT = 12;
inline constexpr USHORT IDM_HELP = 13;
