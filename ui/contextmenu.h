// The view's context menu (menu resource 2) and the commands that get text out of the log and
// into the command line: Copy, Paste, Select All, Clear Log, Save Log As... and Record to
// File... / Stop Recording. Window thread only.
#pragma once

#include "base/appdata.h"

inline constexpr ULONG ID_CONTEXT_MENU = 2;

// Opens the context menu with its corner at the pointer (x, y in the view's coordinates), its
// items made to fit the moment: Copy only with a selection, Stop Recording while one runs.
void ShowContextMenu(PAPPDATA pAppData, SHORT x, SHORT y);

// Opens the same menu from the keyboard: its corner just below the write cursor's cell, where the
// next character goes, or at the view's top-left corner when that cell is scrolled out of sight.
void ShowContextMenuAtCursor(PAPPDATA pAppData);

// Carries out a command of the context menu (and Ctrl+Insert, Shift+Insert); false for an id
// that is not one of them.
bool TextCommand(PAPPDATA pAppData, USHORT id);

// The loaded context menu, 0 before it was first shown; for a command that changes one of its
// items outside ShowContextMenu.
HWND ContextMenu();
