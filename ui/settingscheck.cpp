/*
 * Checks what was typed into the settings dialog before OK takes it. SettingsAcceptable reads the
 * fields from the dialog's controls, not from AppData, first the speed and then the init string,
 * and stops at the first that fails, so one press of OK reports one problem. ParseBitRate judges
 * the speed as plain text and needs no window.
 */
#include "ui/settingscheck.h"
#include "ui/cmdline.h"

#include "base/report.h"
#include "platform/pm/pmwin.h"
#include "ui/dialogs.h"

#include <cctype>
#include <cstring>

namespace {

// The extra character is for the terminating null.
constexpr ULONG CCH_FIELD = CCH_ENTRYFIELD_DEFAULT + 1;

bool IsBlank(char ch)
{
    // isspace is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative.
    return std::isspace(static_cast<unsigned char>(ch)) != 0;
}

// Puts the focus on the field and selects its whole text, ready to be typed over.
void SelectField(HWND hwndDlg, ULONG id)
{
    const HWND hwnd = WinWindowFromID(hwndDlg, id);
    WinSetFocus(HWND_DESKTOP, hwnd);
    WinSendMsg(hwnd, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), 0);
}

} // namespace

bool ParseBitRate(PCSZ pszText, ULONG* pulRate)
{
    PCSZ pch = pszText;
    while (IsBlank(*pch))
        ++pch;
    ULONG ulRate = 0;
    PCSZ pchDigits = pch;
    for (; *pch >= '0' && *pch <= '9'; ++pch) {
        ulRate = ulRate * 10 + ULONG(*pch - '0');
        // Tested after each digit, so ulRate cannot overflow: the largest value reached here is
        // 4000000 * 10 + 9 = 40000009.
        if (ulRate > BIT_RATE_MAX)
            return false;
    }
    // The first test catches an empty or blank field and text such as "fast", where no digit was
    // read.
    if (pch == pchDigits || ulRate == 0)
        return false;
    while (IsBlank(*pch))
        ++pch;
    // Only blanks may follow the number: "9600 " passes, "9600 8" and "96.5" do not.
    if (*pch != '\0')
        return false;
    *pulRate = ulRate;
    return true;
}

bool SettingsAcceptable(HWND hwndDlg)
{
    char szText[CCH_FIELD];
    WinQueryDlgItemText(hwndDlg, IDC_SPEED, LONG(sizeof szText), szText);
    ULONG ulRate = 0;
    if (!ParseBitRate(szText, &ulRate)) {
        ReportError("The speed '%s' is not a bit rate\n"
                    "Enter a whole number of bits per second from 1 to %lu.",
            szText, BIT_RATE_MAX);
        SelectField(hwndDlg, IDC_SPEED);
        return false;
    }
    // LF after CR may have been switched on under an init string that only fits without it.
    const ULONG fLfAfterCr = WinSendDlgItemMsg(hwndDlg, IDC_LFAFTERCR, BM_QUERYCHECK, 0, 0) != 0;
    WinQueryDlgItemText(hwndDlg, IDC_INITSTRING, LONG(sizeof szText), szText);
    const ULONG cchInit = ULONG(std::strlen(szText));
    if (cchInit > CommandCapacity(fLfAfterCr)) {
        ReportError("The init string is too long for one command line\n"
                    "It may have %lu characters with LF after CR, %lu without; it has %lu.",
            CommandCapacity(1), CommandCapacity(0), cchInit);
        SelectField(hwndDlg, IDC_INITSTRING);
        return false;
    }
    return true;
}
