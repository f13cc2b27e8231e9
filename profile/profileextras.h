// The keys kept beside the seven settings: the status line's choice, whether command recall is
// kept across runs, and the recalled lines. Window thread only.
#pragma once

#include "app/appdata.h"
#include "platform/prf/prf.h"

// Reads "StatusLine", "KeepHistory" and "History" from the open profile; a missing key gives
// the status line shown, recall kept, and no lines.
void QueryProfileExtras(HINI hini, PAPPDATA pAppData);

// Writes the three keys to the open profile, each only when it is there already or its value is
// not the default, so that a profile of the seven settings alone stays so; with recall not
// kept, "History" is written empty.
void WriteProfileExtras(HINI hini, PAPPDATA pAppData);

// Writes one string key of the program's own to the profile, leaving every other key as it is
// (the settings in memory may not have been taken yet). Returns 0, or 2 when the profile could
// not be opened or written back (already reported).
ULONG SaveProfileString(PAPPDATA pAppData, PCSZ pszKey, PCSZ pszValue);

inline constexpr PCSZ KEY_FONT_NAME = "Font";
inline constexpr PCSZ KEY_STATUSLINE = "StatusLine";
inline constexpr PCSZ KEY_KEEPHISTORY = "KeepHistory";
inline constexpr PCSZ KEY_HISTORY = "History";
