// The clipboard and, on X, the PRIMARY selection, as UTF-8 text; and the system code page's
// characters, for converting the program's bytes to and from that text. Window thread only,
// except the code page calls, which any thread may make.
#pragma once

#include "platform/os2def.h"

#include <string>

// Which of the two: the clipboard (Copy and Paste), or the selection that a finished selection
// becomes at once and a middle click pastes. Where the window system has no selection of its own,
// CLIPBRD_PRIMARY is kept inside the program.
inline constexpr ULONG CLIPBRD_CLIPBOARD = 0;
inline constexpr ULONG CLIPBRD_PRIMARY = 1;

// Puts UTF-8 text (ill-formed sequences become U+FFFD) on the clipboard or the selection, which
// then belongs to the program. FALSE without a running window system or for a bad id.
BOOL WinSetClipbrdText(HAB hab, ULONG ulWhich, const std::string& strUtf8);

// The text of the clipboard or the selection as UTF-8, whoever owns it; empty when there is
// none. FALSE without a running window system or for a bad id; *pstrUtf8 is unchanged then.
BOOL WinQueryClipbrdText(HAB hab, ULONG ulWhich, std::string* pstrUtf8);

// The character a byte of code page 437 shows (0x01-0x1F and 0x7F as their graphic symbols,
// NUL as a blank), as a Unicode code point.
ULONG PmCp437Glyph(BYTE b);

// The code page 437 byte of a Unicode character, its graphic symbols included: control
// characters below 0x20 and 0x7F map to themselves. -1 when the code page has none.
LONG PmUnicodeToCp437(ULONG ch);
