#include "ui/settings.h"
#include "ui/cmdline.h"

#include "base/report.h"
#include "platform/dos/dosdevice.h"
#include "platform/pm/pmwin.h"
#include "profile/profile.h"
#include "profile/profileextras.h"
#include "serial/link.h"
#include "serial/linkstate.h"
#include "serial/port.h"
#include "ui/dialogs.h"
#include "ui/portlist.h"
#include "ui/settingscheck.h"
#include "view/logbuffer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The rates offered, as unsigned 32-bit values, ascending.
constexpr ULONG SPEEDS[] = { 1200, 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200 };
constexpr int COM_PORTS = 8;

// The one text buffer for the list entries and the texts read back. It holds whatever an entry
// field takes (a whole Linux path name), so nothing read back is ever cut.
constexpr ULONG CCH_TEXT = CCH_ENTRYFIELD_DEFAULT + 1;

// The ports present when the dialog opened, listed after the COM names. The dialog is modal and
// runs on the window thread, so one list serves.
std::vector<PortEntry> g_ports;
// The COM names' entries, first in the list, marked where no such port is.
std::vector<PortEntry> g_comNames;

struct Choice {
    USHORT id;
    BYTE bValue;
};

void AddListEntry(HWND hwndCombo, PCSZ pszText)
{
    WinSendMsg(hwndCombo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(pszText));
}

// A sum that is no control's id checks nothing.
void Check(HWND hwndDlg, ULONG id)
{
    WinSendDlgItemMsg(hwndDlg, id, BM_SETCHECK, MPFROMSHORT(1), 0);
}

ULONG IsChecked(HWND hwndDlg, ULONG id)
{
    return WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, 0, 0) != 0 ? 1 : 0;
}

// The value of the first checked button of the list, or ulNone when none is checked.
template <size_t N> ULONG FirstChecked(HWND hwndDlg, const Choice (&choices)[N], ULONG ulNone)
{
    for (const Choice& c : choices)
        if (IsChecked(hwndDlg, c.id))
            return c.bValue;
    return ulNone;
}

void SetSpinButton(HWND hwndDlg, ULONG id, LONG lUpper, LONG lLower, ULONG ulValue, PSZ pszText)
{
    WinSendDlgItemMsg(
        hwndDlg, id, SPBM_SETLIMITS, MPFROMLONG(ULONG(lUpper)), MPFROMLONG(ULONG(lLower)));
    WinSendDlgItemMsg(hwndDlg, id, SPBM_SETCURRENTVALUE, MPFROMLONG(ulValue), 0);
    // As many characters as the upper limit has digits.
    std::snprintf(pszText, CCH_TEXT, "%ld", long(lUpper));
    WinSendDlgItemMsg(hwndDlg, id, SPBM_SETTEXTLIMIT, MPFROMSHORT(USHORT(std::strlen(pszText))), 0);
}

LONG SpinButtonValue(HWND hwndDlg, ULONG id)
{
    LONG lValue = 0;
    WinSendDlgItemMsg(hwndDlg, id, SPBM_QUERYVALUE, MPFROMP(&lValue), MPFROM2SHORT(0, 0));
    return lValue;
}

// Replaces *ppsz, freed first, by a copy of the control's text.
void TakeText(HWND hwndDlg, ULONG id, PSZ* ppsz, PSZ pszText)
{
    WinQueryDlgItemText(hwndDlg, id, LONG(CCH_TEXT), pszText);
    FreeString(*ppsz);
    *ppsz = CopyString(pszText);
}

// The text's value as the C library's strtoul reads a 32-bit unsigned number: leading white
// space, an optional sign, then the digits up to the first other character; 0 without digits,
// the largest value for a number beyond the range, and a minus sign negating modulo 2^32.
ULONG DecimalValue(PCSZ psz)
{
    while (std::isspace(static_cast<unsigned char>(*psz)))
        ++psz;
    const bool fNegative = *psz == '-';
    if (*psz == '-' || *psz == '+')
        ++psz;
    unsigned long long ull = 0;
    for (; *psz >= '0' && *psz <= '9'; ++psz) {
        ull = ull * 10 + ULONG(*psz - '0');
        if (ull > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return fNegative ? ULONG(0u - ULONG(ull)) : ULONG(ull);
}

// Whether the link's handle is a character device (a file or a pipe is not; its start said
// nothing, whereas a serial device's failed step has).
bool DeviceIsSerial(PAPPDATA pAppData)
{
    ULONG ulType = 0;
    ULONG ulAttr = 0;
    return DosQueryHType(pAppData->hCom, &ulType, &ulAttr) == NO_ERROR
        && (ulType & 0xFF) == HANDTYPE_DEVICE;
}

// Every control shows its setting.
void ShowSettings(HWND hwndDlg, PAPPDATA pAppData, PSZ pszText)
{
    const HWND hwndDevice = WinWindowFromID(hwndDlg, IDC_DEVICE);
    g_comNames = ComNameEntries(COM_PORTS);
    for (const PortEntry& name : g_comNames)
        AddListEntry(hwndDevice, name.strText.c_str());
    g_ports = PortEntries();
    for (const PortEntry& port : g_ports)
        AddListEntry(hwndDevice, port.strText.c_str());
    WinSetWindowText(hwndDevice, pAppData->pszDevice);
    // No more than one command line: what is longer would be cut when it is sent.
    WinSendDlgItemMsg(hwndDlg, IDC_INITSTRING, EM_SETTEXTLIMIT,
        MPFROMSHORT(USHORT(CommandCapacity(pAppData->PresentationParameters.fLfAfterCr))), 0);
    WinSetDlgItemText(hwndDlg, IDC_INITSTRING, pAppData->pszInitString);

    const HWND hwndSpeed = WinWindowFromID(hwndDlg, IDC_SPEED);
    const ULONG ulMaxSpeed = QueryMaxSpeed(pAppData);
    for (ULONG ulRate : SPEEDS) {
        if (ulRate > ulMaxSpeed)
            break;
        std::snprintf(pszText, CCH_TEXT, "%lu", static_cast<unsigned long>(ulRate));
        AddListEntry(hwndSpeed, pszText);
    }
    std::snprintf(
        pszText, CCH_TEXT, "%lu", static_cast<unsigned long>(pAppData->LineSpeed.ulBitRate));
    WinSetWindowText(hwndSpeed, pszText);

    const LINECONTROL& line = pAppData->LineControl;
    Check(hwndDlg, ULONG(line.bDataBits) + (IDC_DATABITS5 - 5));
    Check(hwndDlg, ULONG(line.bParity) + IDC_PARITY_NONE);
    Check(hwndDlg, ULONG(line.bStopBits) + IDC_STOPBITS_1);

    const DCBPARAMETERS& dcb = pAppData->DcbParameters;
    if (dcb.fCtsHandshake)
        Check(hwndDlg, IDC_CTS);
    if (dcb.fRtsHandshake)
        Check(hwndDlg, IDC_RTS);
    if (dcb.fExtBuffering)
        Check(hwndDlg, IDC_EXTBUFFERING);
    switch (dcb.ulRxTrigger) {
    case 1:
        Check(hwndDlg, IDC_RXTRIGGER_1);
        break;
    case 4:
        Check(hwndDlg, IDC_RXTRIGGER_1 + 1);
        break;
    case 8:
        Check(hwndDlg, IDC_RXTRIGGER_1 + 2);
        break;
    default:
        Check(hwndDlg, IDC_RXTRIGGER_1 + 3);
        break;
    }
    Check(hwndDlg, dcb.ulTxLoad == 1 ? IDC_TXLOAD_1 : IDC_TXLOAD_1 + 1);

    const PRESENTATIONPARAMETERS& pres = pAppData->PresentationParameters;
    if (pres.fEcho)
        Check(hwndDlg, IDC_ECHO);
    if (pres.fLfAfterCr)
        Check(hwndDlg, IDC_LFAFTERCR);
    SetSpinButton(
        hwndDlg, IDC_LINES, LONG(LOG_LINES_MAX), LONG(LOG_LINES_MIN), pres.ulLines, pszText);
    SetSpinButton(
        hwndDlg, IDC_WIDTH, LONG(LOG_WIDTH_MAX), LONG(LOG_WIDTH_MIN), pres.ulWidth, pszText);
    if (pAppData->fKeepHistory)
        Check(hwndDlg, IDC_KEEPHISTORY);
    if (pAppData->fInitAfterBreak)
        Check(hwndDlg, IDC_INITAFTERBREAK);
}

// A port's entry of the list, picked or typed, stands for its path.
void TakeDevice(HWND hwndDlg, PAPPDATA pAppData, PSZ pszText)
{
    TakeText(hwndDlg, IDC_DEVICE, &pAppData->pszDevice, pszText);
    for (const PortEntry& port : g_ports)
        if (port.strText == pAppData->pszDevice) {
            FreeString(pAppData->pszDevice);
            pAppData->pszDevice = CopyString(port.strPath.c_str());
            return;
        }
}

// Turning recall's keeping off forgets the kept lines at once, whatever becomes of the link.
void TakeKeepHistory(HWND hwndDlg, PAPPDATA pAppData)
{
    const ULONG fKeep = IsChecked(hwndDlg, IDC_KEEPHISTORY);
    if (fKeep == pAppData->fKeepHistory)
        return;
    pAppData->fKeepHistory = fKeep;
    SaveProfileString(pAppData, KEY_KEEPHISTORY, fKeep ? "1" : "0");
    if (!fKeep)
        SaveProfileString(pAppData, KEY_HISTORY, "");
}

// Kept at once under its own key, as recall's keeping is, whatever becomes of the link.
void TakeInitAfterBreak(HWND hwndDlg, PAPPDATA pAppData)
{
    const ULONG fAfter = IsChecked(hwndDlg, IDC_INITAFTERBREAK);
    if (fAfter == pAppData->fInitAfterBreak)
        return;
    pAppData->fInitAfterBreak = fAfter;
    SaveProfileString(pAppData, KEY_INITAFTERBREAK, fAfter ? "1" : "0");
}

// After OK: every setting read back in turn, then the log, the link and the profile.
void TakeSettings(HWND hwndDlg, PAPPDATA pAppData, PSZ pszText)
{
    TakeDevice(hwndDlg, pAppData, pszText);
    TakeText(hwndDlg, IDC_INITSTRING, &pAppData->pszInitString, pszText);
    WinQueryDlgItemText(hwndDlg, IDC_SPEED, LONG(CCH_TEXT), pszText);
    pAppData->LineSpeed.ulBitRate = DecimalValue(pszText);
    pAppData->LineSpeed.bFraction = 0;

    static constexpr Choice DATA_BITS[]
        = { { IDC_DATABITS5, 5 }, { IDC_DATABITS5 + 1, 6 }, { IDC_DATABITS5 + 2, 7 } };
    static constexpr Choice PARITY[] = { { IDC_PARITY_NONE, 0 }, { IDC_PARITY_NONE + 1, 1 },
        { IDC_PARITY_NONE + 2, 2 }, { IDC_PARITY_NONE + 3, 3 } };
    static constexpr Choice STOP_BITS[] = { { IDC_STOPBITS_1, 0 }, { IDC_STOPBITS_1 + 1, 1 } };
    LINECONTROL& line = pAppData->LineControl;
    line.bDataBits = BYTE(FirstChecked(hwndDlg, DATA_BITS, 8));
    line.bParity = BYTE(FirstChecked(hwndDlg, PARITY, 4));
    line.bStopBits = BYTE(FirstChecked(hwndDlg, STOP_BITS, 2));

    static constexpr Choice RX_TRIGGER[]
        = { { IDC_RXTRIGGER_1, 1 }, { IDC_RXTRIGGER_1 + 1, 4 }, { IDC_RXTRIGGER_1 + 2, 8 } };
    DCBPARAMETERS& dcb = pAppData->DcbParameters;
    dcb.fCtsHandshake = IsChecked(hwndDlg, IDC_CTS);
    dcb.fRtsHandshake = IsChecked(hwndDlg, IDC_RTS);
    dcb.fExtBuffering = IsChecked(hwndDlg, IDC_EXTBUFFERING);
    dcb.ulRxTrigger = FirstChecked(hwndDlg, RX_TRIGGER, 14);
    dcb.ulTxLoad = IsChecked(hwndDlg, IDC_TXLOAD_1) ? 1 : 16;

    PRESENTATIONPARAMETERS& pres = pAppData->PresentationParameters;
    pres.fEcho = IsChecked(hwndDlg, IDC_ECHO);
    pres.fLfAfterCr = IsChecked(hwndDlg, IDC_LFAFTERCR);
    const LONG lLines = SpinButtonValue(hwndDlg, IDC_LINES);
    const LONG lWidth = SpinButtonValue(hwndDlg, IDC_WIDTH);
    // ulLines and ulWidth change only through ResizeLog, which clamps what it is given.
    if (ULONG(lLines) != pres.ulLines || ULONG(lWidth) != pres.ulWidth)
        ResizeLog(pAppData, ULONG(lLines), ULONG(lWidth));
    TakeKeepHistory(hwndDlg, pAppData);
    TakeInitAfterBreak(hwndDlg, pAppData);

    // Only settings that opened and set up a serial device are saved; the others stay for this
    // run, so that they can be corrected, and the profile keeps the last that worked.
    if (!StartLink(pAppData))
        return;
    if (pAppData->fLineSet)
        SaveProfile(pAppData);
    else if (!DeviceIsSerial(pAppData))
        ReportError("'%s' is not a serial device\n"
                    "The settings are used until Pelmar ends but not saved.",
            pAppData->pszDevice);
}

// The entry of the device the field names: a COM name in any case, or a port's path.
void HighlightDevice(HWND hwndDevice)
{
    char szText[CCH_TEXT];
    WinQueryWindowText(hwndDevice, LONG(sizeof szText), szText);
    const std::string strDevice = szText;
    const auto sameNoCase = [](const std::string& a, const std::string& b) {
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(),
                [](char x, char y) { return std::toupper(UCHAR(x)) == std::toupper(UCHAR(y)); });
    };
    SHORT at = LIT_NONE;
    for (size_t i = 0; i < g_comNames.size() && at == LIT_NONE; ++i)
        if (sameNoCase(g_comNames[i].strPath, strDevice))
            at = SHORT(i);
    for (size_t i = 0; i < g_ports.size() && at == LIT_NONE; ++i)
        if (g_ports[i].strPath == strDevice)
            at = SHORT(COM_PORTS + i);
    if (at != LIT_NONE)
        WinSendMsg(hwndDevice, LM_SELECTITEM, MPFROMSHORT(USHORT(at)), MPFROMSHORT(TRUE));
}

} // namespace

ULONG SettingsDialog(PAPPDATA pAppData)
{
    const HWND hwndDlg
        = WinLoadDlg(HWND_DESKTOP, pAppData->hwndClient, ParmDlgProc, 0, IDD_SETTINGS, pAppData);
    if (hwndDlg == 0)
        return 0;
    char szText[CCH_TEXT];
    ShowSettings(hwndDlg, pAppData, szText);
    if (WinProcessDlg(hwndDlg) == 1)
        TakeSettings(hwndDlg, pAppData, szText);
    g_ports.clear();
    g_comNames.clear();
    return WinDestroyWindow(hwndDlg);
}

MRESULT ParmDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
        return 0;
    case WM_CONTROL:
        // A port picked from the list: the field shows its path, not its description.
        if (SHORT1FROMMP(mp1) == IDC_DEVICE && SHORT2FROMMP(mp1) == CBN_LBSELECT) {
            const HWND hwndDevice = WinWindowFromID(hwnd, IDC_DEVICE);
            const SHORT i = SHORT(SHORT1FROMMR(
                WinSendMsg(hwndDevice, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), 0)));
            if (i >= 0 && size_t(i) < g_comNames.size())
                WinSetWindowText(hwndDevice, g_comNames[size_t(i)].strPath.c_str());
            if (i >= COM_PORTS && size_t(i - COM_PORTS) < g_ports.size())
                WinSetWindowText(hwndDevice, g_ports[size_t(i - COM_PORTS)].strPath.c_str());
        }
        // The list opens on the entry of the device named in the field.
        if (SHORT1FROMMP(mp1) == IDC_DEVICE && SHORT2FROMMP(mp1) == CBN_SHOWLIST)
            HighlightDevice(WinWindowFromID(hwnd, IDC_DEVICE));
        return 0;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            if (SettingsAcceptable(hwnd))
                WinDismissDlg(hwnd, 1);
            break;
        case DID_CANCEL:
            WinDismissDlg(hwnd, 0);
            break;
        default:
            break;
        }
        return 0;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
