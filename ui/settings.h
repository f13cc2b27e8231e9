// The settings dialog: every setting in one dialog; on OK the log is resized when its size
// changed, the link restarted and, when that worked, the profile saved.
#pragma once

#include "base/appdata.h"
#include "platform/pm/pmqueue.h"

// Fills the dialog from pAppData, runs it modally and, on OK, writes every setting back,
// resizes the log when its size changed, restarts the link and saves the profile when the
// link came up. Cancel changes nothing. Returns 0 when the dialog cannot be loaded (nothing
// is shown or changed), else the result of destroying it. Window thread.
ULONG SettingsDialog(PAPPDATA pAppData);

// The dialog's procedure: keeps the AppData pointer of WM_INITDLG in window word 0 and ends
// the dialog with 1 for OK and 0 for Cancel; everything else goes to WinDefDlgProc.
MRESULT ParmDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
