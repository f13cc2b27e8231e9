// Pop-up menus: a menu resource loaded as a menu of its own and shown at the pointer, whose items
// can be checked, disabled and renamed. Window thread only.
#pragma once

#include "platform/os2def.h"

// WinPopupMenu flags.
inline constexpr ULONG PU_POSITIONONITEM = 0x0001;

// Makes a pop-up menu of menu resource idMenu (PmAddMenu) for hwndOwner, which receives
// WM_COMMAND (CMDSRC_MENU) with the id of the item chosen. An item with a null text is a
// separator. Returns the menu's handle, or 0 when there is no such resource or owner. The menu
// lives until WinDestroyMenu or the owner's destruction.
HWND WinLoadMenu(HWND hwndOwner, HMODULE hmod, ULONG idMenu);

// Shows the menu with its top-left corner at (x, y) in hwndParent's coordinates (y from the
// bottom) and returns at once; the choice arrives later as a posted WM_COMMAND, and a menu closed
// without a choice sends nothing. hwndOwner is the window the choice goes to (0: the one
// WinLoadMenu was given). FALSE for a bad menu or parent.
BOOL WinPopupMenu(
    HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);

// Whether a pop-up menu is open.
BOOL WinIsMenuOpen(HWND hwndMenu);

// Sets an item's check mark, its being enabled, or its text ("~" before the mnemonic). FALSE
// when the menu has no such item; the item is unchanged then.
BOOL WinCheckMenuItem(HWND hwndMenu, USHORT id, BOOL fCheck);
BOOL WinEnableMenuItem(HWND hwndMenu, USHORT id, BOOL fEnable);
BOOL WinSetMenuItemText(HWND hwndMenu, USHORT id, PCSZ pszText);

// Whether an item is checked (enabled); FALSE for an unknown item.
BOOL WinIsMenuItemChecked(HWND hwndMenu, USHORT id);
BOOL WinIsMenuItemEnabled(HWND hwndMenu, USHORT id);

// Closes and frees the menu. FALSE for a bad handle.
BOOL WinDestroyMenu(HWND hwndMenu);
