// Pasting into the command line: the text of the clipboard or the PRIMARY selection goes through
// the character path as if it were typed, a slice at a time, so that the window keeps painting
// and the reader keeps up. Window thread only.
#pragma once

#include "app/appdata.h"

// Posted by a paste to the view for its next slice; ClientWindowProc hands it to PasteSlice.
inline constexpr ULONG UM_PASTE = 0x1020;

// Queues the text of the clipboard (CLIPBRD_CLIPBOARD) or the selection (CLIPBRD_PRIMARY) behind
// what a running paste still has to type, and starts typing it. Each of "\n", "\r\n" and "\r"
// is one Enter; a character the code page has no byte for sounds the warning alarm in its turn
// and is left out.
void PasteText(PAPPDATA pAppData, ULONG ulWhich);

// The same with the given UTF-8 text.
void PasteUtf8(PAPPDATA pAppData, const std::string& strUtf8);

// Types the next slice of the paste into the view: characters up to and including the next
// Enter, at most a few dozen, and posts UM_PASTE for the rest.
void PasteSlice(PAPPDATA pAppData);

// Drops what the paste has not typed yet (Esc).
void CancelPaste();

// Whether a paste still has characters to type.
bool Pasting();
