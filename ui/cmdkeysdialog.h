// The "Command Keys..." dialog: the lines of F5 to F12, edited and kept in the profile.
#pragma once

#include "base/appdata.h"

// Shows each key's line, runs the dialog modally and, on OK, takes every line, keeping in the
// profile those that changed. Cancel changes nothing. Returns 0 when the dialog cannot be
// loaded, else the result of destroying it. Window thread.
ULONG CommandKeysDialog(PAPPDATA pAppData);

// The dialog's procedure: OK ends it with 1 once every line fits a command line and has only
// characters of code page 437, else a box says which line is wrong and that field is selected;
// Cancel ends it with 0; Defaults puts the default lines into the fields.
MRESULT CommandKeysDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
