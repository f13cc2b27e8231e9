// Command ids of the menu and the accelerators, arriving as WM_COMMAND at the view.
#pragma once

#include "platform/os2def.h"

inline constexpr USHORT IDM_SETTINGS = 10;
inline constexpr USHORT IDM_ABOUT = 11;
inline constexpr USHORT IDM_EXIT = 12;
inline constexpr USHORT IDM_HELP = 13;

// The view's context menu (menu resource 2).
inline constexpr USHORT IDM_COPY = 20;
inline constexpr USHORT IDM_PASTE = 21;
inline constexpr USHORT IDM_SELECTALL = 22;
inline constexpr USHORT IDM_CLEARLOG = 23;
inline constexpr USHORT IDM_SAVELOG = 24;
inline constexpr USHORT IDM_RECORD = 25; // "Record to File..." or, while one runs, "Stop Recording"
inline constexpr USHORT IDM_STATUSLINE = 30;
inline constexpr USHORT IDM_LARGER = 31;
inline constexpr USHORT IDM_SMALLER = 32;
inline constexpr USHORT IDM_NORMALSIZE = 33;
inline constexpr USHORT IDM_DISCONNECT = 34;
inline constexpr USHORT IDM_CONNECT = 35;
inline constexpr USHORT IDM_COMMANDKEYS = 50; // "Command Keys...": the lines of F5 to F12
inline constexpr USHORT IDM_STOPALL = 51; // "Stop All (power off)", as the Pause key
// "Send File..." or, while one is sent, "Stop Sending File"
inline constexpr USHORT IDM_SENDFILE = 52;
inline constexpr USHORT IDM_FIND = 53; // "Find..." and Ctrl+Shift+F: the find bar under the log
inline constexpr USHORT IDM_TIMESTAMPS = 54; // "Show Time Stamps", a check row
