// The profile file's name: Pelmar.ini beside the program file.
// Window thread only.
#pragma once

#include "base/appdata.h"

#include <string>

// Derives the profile file name from pszProgram and pszAppName: the program's directory (found
// through the current directory and PATH for a bare name) followed by "<pszAppName>.ini", or
// the user's configuration directory when the program's directory holds no profile and is not
// writable. Writes the name into pszBuffer (cbBuffer bytes, CCHPROFILEPATH for the program) and
// returns TRUE. A name that does not fit is never cut: the buffer is left empty and FALSE is
// returned. *pstrName, when given, receives the whole name either way.
BOOL BuildProfilePath(
    PAPPDATA pAppData, PSZ pszBuffer, ULONG cbBuffer, std::string* pstrName = nullptr);
