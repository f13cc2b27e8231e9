// The keys kept beside the seven settings: the status line's choice, whether command recall is
// kept across runs, and the recalled lines. Window thread only.
#pragma once

#include "base/appdata.h"
#include "platform/prf/prf.h"

#include <string>

// Reads "StatusLine", "KeepHistory", "History", "Window", "InitAfterBreak" and "TimeStamps" from
// the open profile; a missing key gives the status line shown, recall kept, no lines, no stored
// window place, the init string after Esc's break and no time stamps on screen.
void QueryProfileExtras(HINI hini, PAPPDATA pAppData);

// Writes the first three keys and "TimeStamps" ("Window" is written only at exit) to the open
// profile, each only when it is there already or its value is not the default, so that a profile of
// the seven settings alone stays so; with recall not kept, "History" is written empty.
void WriteProfileExtras(HINI hini, PAPPDATA pAppData);

// The key's whole value however long it is, or pszDefault when it is missing.
std::string QueryProfileText(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault);

// Writes one string key of the program's own to the profile (nullptr removes it), leaving every
// other key as it is (the settings in memory may not have been taken yet). Returns 0, or 2 when
// the profile could not be opened or written back (already reported).
ULONG SaveProfileString(PAPPDATA pAppData, PCSZ pszKey, PCSZ pszValue);

// One of the seven settings, written alone too when the text size changes.
inline constexpr PCSZ KEY_FONT = "Font";
inline constexpr PCSZ KEY_STATUSLINE = "StatusLine";
inline constexpr PCSZ KEY_KEEPHISTORY = "KeepHistory";
inline constexpr PCSZ KEY_HISTORY = "History";
inline constexpr PCSZ KEY_WINDOW = "Window";
inline constexpr PCSZ KEY_INITAFTERBREAK = "InitAfterBreak";
inline constexpr PCSZ KEY_TIMESTAMPS = "TimeStamps";
