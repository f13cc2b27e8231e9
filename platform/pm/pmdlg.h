// Dialogs: loading one from its template, running it modally, ending it, the default dialog
// procedure, and reaching its controls by id. Window thread only.
#pragma once

#include "platform/pm/pmqueue.h"

inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;
inline constexpr ULONG DID_ERROR = 0xFFFF;

// Dialog frame style.
inline constexpr ULONG FS_DLGBORDER = 0x00000080;

// Creates dialog idDlg from its template (hmod 0: the program's own templates), hidden, owned by
// hwndOwner, with pfnDlgProc as its procedure (nullptr: WinDefDlgProc), and sends it WM_INITDLG
// with the first tab stop in mp1 and pCreateParams in mp2 (an answer TRUE: the procedure has
// set the focus itself). Only HWND_DESKTOP can be the parent. Returns 0, with nothing left
// behind, when the template is missing or a control cannot be made.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
    PVOID pCreateParams);

// Shows the dialog centred on its owner, modal to the whole application, and runs a nested loop
// (posted messages and paints keep flowing) until WinDismissDlg. Returns the value given to
// WinDismissDlg, at once when that came before; DID_ERROR for a window that is not a dialog or
// a dialog destroyed without being dismissed. An end signal cancels the dialog through its
// procedure (WM_COMMAND DID_CANCEL); after one, the call returns DID_CANCEL at once.
ULONG WinProcessDlg(HWND hwndDlg);

// Hides the dialog and makes WinProcessDlg return ulResult. The dialog still exists. FALSE for
// a window that is not a dialog.
BOOL WinDismissDlg(HWND hwndDlg, ULONG ulResult);

// WinLoadDlg, WinProcessDlg and WinDestroyWindow in one. Returns the dismiss value, DID_ERROR
// when the dialog cannot be loaded.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
    PVOID pCreateParams);

// Default processing of a dialog's messages: WM_COMMAND with DID_OK or DID_CANCEL dismisses the
// dialog with that id (Enter presses the default push button, Esc is DID_CANCEL), WM_CLOSE (the
// window's close button) is WM_COMMAND with DID_CANCEL; anything else as WinDefWindowProc,
// except that WM_CLOSE never ends the program.
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

// WinSendMsg to the dialog's control idItem; 0 when there is none.
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);

// WinQueryWindowText and WinSetWindowText on the dialog's control idItem. The query leaves an
// empty text and returns 0 when there is no such control; the set returns FALSE then.
LONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG lMaxText, PSZ pszText);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
