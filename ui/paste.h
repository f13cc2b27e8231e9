// Pasting into the command line: the text of the clipboard or the PRIMARY selection goes through
// the character path as if it were typed, a slice at a time, so that the window keeps painting
// and the reader keeps up. A paste of several lines sends each after the prompt that answers
// the one before, as Send File does. Window thread only.
#pragma once

#include "base/appdata.h"

#include <cstdint>
#include <string>

// Posted by a paste to the view for its next slice; ClientWindowProc hands it to PasteSlice.
inline constexpr ULONG UM_PASTE = 0x1020;

// The window timer that ends the wait for a pasted line's prompt.
inline constexpr ULONG ID_PASTE = 0x5E7;

// A paste of more lines than this is asked about before anything is sent.
inline constexpr ULONG PASTE_ASK_LINES = 1000;

// Queues the text of the clipboard (CLIPBRD_CLIPBOARD) or the selection (CLIPBRD_PRIMARY) behind
// what a running paste still has to type, and starts on it. Each of "\n", "\r\n" and "\r" is
// one Enter. Before its first character is typed the whole text is checked: a line that does not
// fit into the command line (the first one together with what is typed already) or a character
// the code page has no byte for refuses the paste with a box that names the line, and a paste of
// more than PASTE_ASK_LINES lines is asked about. Of a paste of more than one line each line
// goes out after the prompt of the one before, or after ANSWER_BOUND without one; when the
// first line has none, the rest goes out unpaced and the log says so.
void PasteText(PAPPDATA pAppData, ULONG ulWhich);

// The same with the given UTF-8 text, which the paste keeps as it is until it has been typed.
void PasteUtf8(PAPPDATA pAppData, std::string strUtf8);

// Checks the next part of the paste, or types its next slice into the view: characters up to
// and including the next Enter, at most a few dozen; posts UM_PASTE for the rest.
void PasteSlice(PAPPDATA pAppData);

// UM_PROMPTS: prompts that arrived at msArrived (PromptClockMs) answer the pasted line sent last.
void PastePrompts(PAPPDATA pAppData, uint64_t msArrived, ULONG cPrompts);

// ID_PASTE: the pasted line sent last has had no prompt within ANSWER_BOUND.
void PasteTimeUp(PAPPDATA pAppData);

// Drops what the paste has not typed yet, and the pastes waiting behind it (Esc).
void CancelPaste();

// Whether a paste still has characters to type.
bool Pasting();

// Whether the character being handled is one a paste typed.
bool PasteTyping();

// Ends the paste whose line just failed to go out, with the pastes waiting behind it, and gives
// the line of the failure's box that says which line of the paste it was and how many lines were
// not sent; empty when no paste runs.
std::string StopFailedPaste();

// The code page's bytes of a line of UTF-8 text (without its line end) into *pstrBytes, as a
// paste types them. False at the first character without a byte (a NUL counts as one), which
// goes to *pch.
bool Utf8LineToCp437(const std::string& strLine, std::string* pstrBytes, char32_t* pch);
