// The message box and the task title. Window thread only.
#pragma once

#include "platform/os2def.h"

inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;
inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_CANCEL = 2;
inline constexpr ULONG MBID_ERROR = 0xFFFF;

// Shows a modal message box above every window of the program and waits in a nested loop
// (posted messages keep being dispatched) until the user closes it. Returns the button, MBID_OK
// or, with MB_OKCANCEL, MBID_CANCEL (also for Esc and the close button); MBID_CANCEL when an end
// signal took the box away, or came before it.
ULONG WinMessageBox(
    HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle);

// Copies the task title (the main frame's title; the program name before a frame exists)
// into pszTitle, cut to cbTitle - 1 characters. Returns 0.
ULONG WinQueryTaskTitle(ULONG ulSession, PSZ pszTitle, ULONG cbTitle);
