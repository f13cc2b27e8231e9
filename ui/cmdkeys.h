// Command keys: F5 to F12 each send a line of the user's choosing as if it were typed and Enter
// pressed. The lines, their defaults and their profile keys. Window thread only.
#pragma once

#include "base/appdata.h"
#include "platform/prf/prf.h"

#include <string>

inline constexpr int COMMAND_KEYS = 8; // F5 to F12

// The key's name ("F5" ... "F12") and its line as it stands; i from 0 (F5) to COMMAND_KEYS - 1.
PCSZ CommandKeyName(int i);
const std::string& CommandKeyLine(int i);

// The line a key has while the profile says nothing: F5 "Y" (status), F6 "!" (power on),
// F7 "." (power off), F8 "Halt"; F9 to F12 none.
PCSZ DefaultCommandKeyLine(int i);

// The profile key of a command key's line ("CommandKeyF5" ...).
std::string CommandKeyProfileKey(int i);

// Reads the eight lines from the open profile; a missing key gives the default.
void QueryCommandKeys(HINI hini, PCSZ pszApp);

// Gives the key a new line; returns whether it changed.
bool TakeCommandKeyLine(int i, const std::string& strLine);

// Keeps the key's line in the profile: the key is written when the line differs from its
// default and removed when it is the default again, so that a profile of unchanged keys holds
// none of them. Returns 0, or 2 when the profile could not be written (already reported).
ULONG SaveCommandKey(PAPPDATA pAppData, int i);

// Sends the key's line through the character path, as if typed and Enter pressed: echoed,
// recorded and kept in recall like a typed line, a half-typed line set aside and typed again
// after it. A key without a line does nothing; a line longer than a command line holds now
// (LF after CR switched on since) is refused with a box and nothing is sent.
void SendCommandKey(PAPPDATA pAppData, int i);
