// Windows and classes: creation and destruction, lookup by id, subclassing, window words, text,
// visibility and enabling. Window thread only.
#pragma once

#include "platform/pm/pmqueue.h"

inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;

inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_GROUP = 0x00010000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;

struct CLASSINFO {
    ULONG flClassStyle;
    PFNWP pfnWindowProc;
    ULONG cbWindowData;
};
using PCLASSINFO = CLASSINFO*;

// Window words: index 0 (QWL_USER) holds one pointer.
inline constexpr LONG QWL_USER = 0;

// Registers (or re-registers) a class with its procedure, style and bytes of window words.
// The window system's own classes cannot be replaced.
BOOL WinRegisterClass(
    HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);

// Fills *pClassInfo for a registered class. Returns FALSE for an unknown class.
BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo);

// Creates a window; it receives WM_CREATE with pCtlData as mp1 (a nonzero answer refuses the
// window). The class decides what pCtlData means to it: WC_FRAME takes a FRAMECDATA and builds a
// top-level window with the parts its creation flags ask for. pPresParams is a PRESPARAMS or
// nullptr. A child of a frame with id FID_CLIENT becomes the frame's client. Returns 0 on
// failure.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
    LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
    PVOID pPresParams);

// The child of hwndParent with the given id, or 0.
HWND WinWindowFromID(HWND hwndParent, ULONG id);

// Installs a new window procedure and returns the previous one (nullptr for a bad window).
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);

// Destroys the window and its children (children first get WM_DESTROY after their parent).
BOOL WinDestroyWindow(HWND hwnd);

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);

// Window word 0 (QWL_USER). Other indices fail.
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);

// The window's text in code page 437: a frame's title, a control's contents.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
// Copies at most cchBufferMax - 1 characters and a NUL; returns the length copied.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
