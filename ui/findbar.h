// The find bar under the log (Ctrl+Shift+F, "Find..."): typing searches the log as you type,
// Enter goes to the next (newer) match, Shift+Enter to the previous (older) one, Alt+C turns
// matching case on and off, Esc closes it. The bar exists only while it is open, and nothing of
// the search runs while it is closed. Window thread only.
#pragma once

#include "base/appdata.h"

#include <string>

// Opens the bar with an empty pattern and gives it the keyboard, or gives it the keyboard when
// it is open. Returns FALSE when the bar could not be made.
BOOL OpenFindBar(PAPPDATA pAppData);

// Closes the bar: the marks go, the view follows new text again and the log has the keyboard.
void CloseFindBar(PAPPDATA pAppData);

// The bar's window, 0 while it is closed.
HWND FindBarWindow();

// What the bar shows: the pattern (code page 437), whether case counts, and the word of the
// last search ("not found", "wrapped to the newest", ...), empty after a plain match.
struct FindBarState {
    std::string strPattern;
    bool fMatchCase = false;
    std::string strWord;
};
FindBarState QueryFindBar();

// The bar's line of text as it is drawn, e.g. "Find: Halt_  not found  | Alt+C ignore case ...".
std::string FindBarText(const FindBarState& state);
