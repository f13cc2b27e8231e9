// The settings file beside the program: its name, loading and saving the settings.
// Window thread only.
#pragma once

#include "base/appdata.h"

inline constexpr ULONG CCHPROFILEPATH = 260; // the caller's buffer for the profile file name

// Reads the seven settings, taking each key's default when it is missing or a block has another
// size. Returns 0, or 2 when the profile could not be opened (already reported).
ULONG LoadProfile(PAPPDATA pAppData);

// Writes all seven settings. Returns 0, or 2 when the profile could not be opened or written
// back (already reported); the settings in memory are unchanged either way.
ULONG SaveProfile(PAPPDATA pAppData);
