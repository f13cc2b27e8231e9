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

// Fills *pstrText (UTF-8) with what arrived in hwnd since it last answered; FALSE when nothing
// did. Window thread.
using PFNACCESSARRIVED = BOOL (*)(HWND hwnd, std::string* pstrText);

// Gives the painted window hwnd an accessible face: role terminal, name pszName (copied), the
// text pfnText returns whenever a screen reader asks, and what pfnArrived returns announced
// after WinTextArrived. pfnText nullptr takes the face away. FALSE when hwnd is not a window
// the program paints. Window thread.
BOOL WinSetAccessibleText(
    HWND hwnd, PFNACCESSTEXT pfnText, PFNACCESSARRIVED pfnArrived, PCSZ pszName);

// Gives the painted window hwnd the accessible face of a one-line entry named pszName (copied)
// whose text pfnText returns: a field the program draws and the user types into. pfnText
// nullptr takes the face away. FALSE when hwnd is not a window the program paints. Window
// thread.
BOOL WinSetAccessibleEntry(HWND hwnd, PFNACCESSTEXT pfnText, PCSZ pszName);

// hwnd's text (an entry's) has changed: a listening screen reader is told what changed. While
// none listens, nothing happens. Window thread.
void WinAccessibleTextChanged(HWND hwnd);

// Whether a screen reader (an accessibility client) listens. A flag test. Window thread.
BOOL WinAccessibilityActive();

// Text arrived in hwnd: once the display frame is over, what hwnd's pfnArrived gives then is
// announced to a listening screen reader, so that what arrives within one frame goes out as one
// announcement and is read from the window once. While none listens, nothing happens. A flag
// test and a timer's start at most, so that it may be called under the program's locks.
// Window thread.
void WinTextArrived(HWND hwnd);
