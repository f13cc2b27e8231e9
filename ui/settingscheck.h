// What the settings dialog refuses on OK: values that cannot work on any line.
#pragma once

#include "platform/os2def.h"

inline constexpr ULONG BIT_RATE_MAX = 4000000;

// Whether the text is a bit rate: a whole number from 1 to BIT_RATE_MAX, blanks around it
// allowed. Stores it in *pulRate when it is; *pulRate is unchanged otherwise.
bool ParseBitRate(PCSZ pszText, ULONG* pulRate);

// Checks the dialog's fields that OK would take. On the first that cannot work it reports what
// is wrong, selects the field and returns false; the dialog then stays open. Window thread.
bool SettingsAcceptable(HWND hwndDlg);
