// What a screen reader reads of a window the program paints: its text, the caret and the
// selection, handed over by the program on request, and the text that arrives, announced.
#pragma once

#include "platform/os2def.h"

#include <string>

// The text of a painted window as a screen reader reads it: UTF-8, and the caret and the
// selection as byte offsets into it (ulSelStart == ulSelEnd for no selection).
struct ACCESSTEXT {
    std::string strText;
    ULONG ulCaret;
    ULONG ulSelStart;
    ULONG ulSelEnd;
};
using PACCESSTEXT = ACCESSTEXT*;

// Fills *pat with hwnd's text; FALSE when it has none to give. Window thread.
using PFNACCESSTEXT = BOOL (*)(HWND hwnd, PACCESSTEXT pat);

// Gives the painted window hwnd an accessible face: role terminal, name pszName (copied), and the
// text pfn returns whenever a screen reader asks. pfn nullptr takes the face's text away. FALSE
// when hwnd is not a window the program paints. Window thread.
BOOL WinSetAccessibleText(HWND hwnd, PFNACCESSTEXT pfn, PCSZ pszName);

// Whether a screen reader (an accessibility client) listens. A flag test. Window thread.
BOOL WinAccessibilityActive();

// Tells a listening screen reader that pszText (UTF-8) arrived in hwnd. What arrives within one
// display frame goes out as one announcement. Nothing happens while none listens. Window thread.
void WinAnnounceText(HWND hwnd, PCSZ pszText);
