// Save Log As...: the log's rows as UTF-8 text in a file chosen in the file dialog. Window
// thread only.
#pragma once

#include "base/appdata.h"

#include <string>

// Asks for a file in the file dialog and saves the log to it; a dialog closed without a choice
// saves nothing.
void SaveLogAs(PAPPDATA pAppData);

// Writes the log's text (LogText from the start to the end of its last row with text, and a
// final "\n") to a new file beside pszPath, made under a name of its own with an exclusive
// create (a file or link there is never touched), and renames it into place. Returns 0, or the
// error number after showing the failure in a box; no new file is left behind then, and a file that
// was there before is unchanged.
APIRET SaveLogTo(PAPPDATA pAppData, PCSZ pszPath);

// A short reason for a failed file operation, for the second line of a message.
std::string FileErrorText(APIRET rc);
