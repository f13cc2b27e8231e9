/*
 * Runs a modal dialog in which the command of each function key is edited, and takes the lines
 * only when all of them passed the check on OK. The fields are filled between loading and running
 * the dialog, and read after it has ended but before it is destroyed, since until then the edited
 * text lives in the fields alone. The procedure refuses to end with 1 while a line is unfit, so
 * the storing loop makes no length check of its own.
 */
#include "ui/cmdkeysdialog.h"
#include "ui/cmdline.h"

#include "base/report.h"
#include "platform/pm/pmwin.h"
#include "ui/cmdkeys.h"
#include "ui/dialogs.h"

#include <cstring>

namespace {

// More than a command line holds, so that a longer line is refused with a box on OK rather
// than cut without a word by the field.
constexpr ULONG CCH_FIELD = 2 * COMMAND_SIZE;

void SelectField(HWND hwndDlg, ULONG id)
{
    const HWND hwnd = WinWindowFromID(hwndDlg, id);
    WinSetFocus(HWND_DESKTOP, hwnd);
    // The range 0 to 0xFFFF spans the whole text, so that typing replaces the refused line.
    WinSendMsg(hwnd, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), 0);
}

// The first line that cannot be sent as it stands is reported and its field selected.
bool LinesAcceptable(HWND hwndDlg, PAPPDATA pAppData)
{
    // The limit follows the setting at the moment of OK: a line of 126 characters passes without
    // LF after CR and is refused with it.
    const ULONG cchMax = CommandCapacity(pAppData->PresentationParameters.fLfAfterCr);
    char szText[CCH_FIELD + 1];
    for (int i = 0; i < COMMAND_KEYS; ++i) {
        const ULONG id = IDC_KEYLINE_F5 + ULONG(i);
        const ULONG ulForeign = ULONG(WinSendDlgItemMsg(hwndDlg, id, EM_QUERYFOREIGNCHAR, 0, 0));
        if (ulForeign != 0) {
            ReportError("The command of %s has a character that code page 437 has no byte for\n"
                        "Character %lu cannot be sent to the station; replace it.",
                CommandKeyName(i), ulForeign);
            SelectField(hwndDlg, id);
            return false;
        }
        // The buffer has room for the field's limit of 256 characters and the NUL, so an overlong
        // line is counted at its full length.
        WinQueryDlgItemText(hwndDlg, id, LONG(sizeof szText), szText);
        const ULONG cch = ULONG(std::strlen(szText));
        if (cch > cchMax) {
            ReportError("The command of %s is too long for one command line\n"
                        "It may have %lu characters with LF after CR, %lu without; it has %lu.",
                CommandKeyName(i), CommandCapacity(1), CommandCapacity(0), cch);
            SelectField(hwndDlg, id);
            return false;
        }
    }
    return true;
}

} // namespace

ULONG CommandKeysDialog(PAPPDATA pAppData)
{
    const HWND hwndDlg = WinLoadDlg(
        HWND_DESKTOP, pAppData->hwndClient, CommandKeysDlgProc, 0, IDD_COMMANDKEYS, pAppData);
    if (hwndDlg == 0)
        return 0;
    for (int i = 0; i < COMMAND_KEYS; ++i) {
        const ULONG id = IDC_KEYLINE_F5 + ULONG(i);
        WinSendDlgItemMsg(hwndDlg, id, EM_SETTEXTLIMIT, MPFROMSHORT(USHORT(CCH_FIELD)), 0);
        WinSetDlgItemText(hwndDlg, id, CommandKeyLine(i).c_str());
    }
    if (WinProcessDlg(hwndDlg) == 1) {
        char szText[CCH_FIELD + 1];
        ULONG rc = 0;
        for (int i = 0; i < COMMAND_KEYS; ++i) {
            WinQueryDlgItemText(hwndDlg, IDC_KEYLINE_F5 + ULONG(i), LONG(sizeof szText), szText);
            // After a failed write the other lines are still taken, and reported no more.
            if (TakeCommandKeyLine(i, szText) && rc == 0)
                rc = SaveCommandKey(pAppData, i);
        }
    }
    return WinDestroyWindow(hwndDlg);
}

MRESULT CommandKeysDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        // The pointer given to WinLoadDlg arrives here in mp2 and is kept in the window, because
        // the check on OK needs the settings.
        WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
        return 0;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            if (LinesAcceptable(hwnd, static_cast<PAPPDATA>(WinQueryWindowPtr(hwnd, QWL_USER))))
                WinDismissDlg(hwnd, 1);
            break;
        case DID_CANCEL:
            WinDismissDlg(hwnd, 0);
            break;
        case IDC_KEYDEFAULTS:
            // Only the fields change; the keys keep their lines until OK, and Cancel still drops
            // the defaults.
            for (int i = 0; i < COMMAND_KEYS; ++i)
                WinSetDlgItemText(hwnd, IDC_KEYLINE_F5 + ULONG(i), DefaultCommandKeyLine(i));
            break;
        default:
            break;
        }
        // Commands are not passed on: the default procedure would end the dialog, even after a
        // refused OK.
        return 0;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
