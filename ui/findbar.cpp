// The find bar: a strip of the frame under the log that the program draws itself in the log's
// font, so that the pattern shows in the glyphs it is matched against.
#include "ui/findbar.h"

#include "platform/pm/pmaccess.h"
#include "platform/pm/pmwin.h"
#include "view/logtext.h"
#include "view/scrolldata.h"
#include "view/viewfind.h"
#include "view/viewmarks.h"

#include <climits>
#include <cstring>

namespace {

constexpr PCSZ FINDBAR_CLASS = "PelmarFindBar";
constexpr LONG PADDING = 3; // pixels above and below the text
constexpr size_t CCH_PATTERN_MAX = 126; // as long as a command line
constexpr UCHAR BS = 0x08;
constexpr UCHAR CR = 0x0D;
constexpr CHAR LABEL[] = "Find: ";

HWND g_hwndBar = 0;
PAPPDATA g_pAppData = nullptr;
FindBarState g_state;

PSCROLLDATA ViewData(PAPPDATA pAppData)
{
    return static_cast<PSCROLLDATA>(WinQueryWindowPtr(pAppData->hwndClient, QWL_USER));
}

PCSZ WordOf(FindResult result)
{
    switch (result) {
    case FindResult::WrappedToOldest:
        return "wrapped to the oldest";
    case FindResult::WrappedToNewest:
        return "wrapped to the newest";
    case FindResult::NotFound:
        return "not found";
    case FindResult::Found:
    case FindResult::NoPattern:
    default:
        return "";
    }
}

void Search(FindStep step)
{
    PSCROLLDATA psd = ViewData(g_pAppData);
    if (!psd)
        return;
    SetFindPattern(psd, g_state.strPattern, g_state.fMatchCase);
    g_state.strWord = WordOf(FindInLog(psd, step));
    WinInvalidateRect(g_hwndBar, nullptr, FALSE);
    WinAccessibleTextChanged(g_hwndBar);
}

// What a screen reader reads of the bar: the pattern typed, then the search's word.
BOOL AccessText(HWND, PACCESSTEXT pat)
{
    pat->strText.clear();
    AppendCp437AsUtf8(pat->strText, g_state.strPattern);
    pat->ulCaret = ULONG(pat->strText.size());
    pat->ulSelStart = pat->ulSelEnd = 0;
    if (!g_state.strWord.empty())
        pat->strText += "  " + g_state.strWord;
    return TRUE;
}

void Paint(HWND hwnd)
{
    RECTL rcl {};
    const HPS hps = WinBeginPaint(hwnd, 0, &rcl);
    GpiErase(hps);
    FONTMETRICS fm {};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    // A line along the top edge sets the bar off from the log's scroll bar; the canvas clips it
    // to the bar's width.
    const RECTL rclLine
        = { 0, PADDING * 2 + fm.lMaxBaselineExt - 1, SHRT_MAX, PADDING * 2 + fm.lMaxBaselineExt };
    WinFillRect(hps, &rclLine, CLR_NEUTRAL);
    const std::string strText = FindBarText(g_state);
    const POINTL ptl = { fm.lAveCharWidth / 2, PADDING + fm.lMaxDescender };
    GpiCharStringAt(hps, &ptl, LONG(strText.size()), strText.data());
    // The cell where the next character goes, as a block.
    const LONG xCaret
        = ptl.x + LONG(std::strlen(LABEL) + g_state.strPattern.size()) * fm.lAveCharWidth;
    const RECTL rclCaret
        = { xCaret, PADDING, xCaret + fm.lAveCharWidth, PADDING + fm.lMaxBaselineExt };
    WinFillRect(hps, &rclCaret, CLR_NEUTRAL);
    WinEndPaint(hps);
}

// The keys the bar does not take itself go to the log as if it had the keyboard: scrolling,
// Home and End, the command keys, the stop and the context menu. Esc does not: it closes the bar
// and sends no break.
bool ForLog(USHORT vk)
{
    switch (vk) {
    case VK_PAGEUP:
    case VK_PAGEDOWN:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_PAUSE:
    case VK_MENU:
        return true;
    default:
        return vk >= VK_F5 && vk <= VK_F12;
    }
}

void Key(MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT vk = SHORT2FROMMP(mp2);
    const UCHAR ch = CHAR1FROMMP(mp2);
    if (fs & KC_KEYUP)
        return;
    if ((fs & KC_VIRTUALKEY) && vk == VK_ESC) {
        CloseFindBar(g_pAppData);
        return;
    }
    if (fs & KC_CHAR) {
        if (ch == CR) {
            Search((fs & KC_SHIFT) ? FindStep::Older : FindStep::Newer);
        } else if (ch == BS) {
            if (!g_state.strPattern.empty())
                g_state.strPattern.pop_back();
            Search(FindStep::Typed);
        } else if ((fs & KC_ALT) && (ch == 'c' || ch == 'C')) {
            g_state.fMatchCase = !g_state.fMatchCase;
            Search(FindStep::Typed);
        } else if (ch >= 0x20 && !(fs & (KC_CTRL | KC_ALT))) {
            if (g_state.strPattern.size() >= CCH_PATTERN_MAX) {
                WinAlarm(HWND_DESKTOP, WA_WARNING);
                return;
            }
            g_state.strPattern += CHAR(ch);
            Search(FindStep::Typed);
        }
        return;
    }
    if ((fs & KC_VIRTUALKEY) && ForLog(vk))
        WinSendMsg(g_pAppData->hwndClient, WM_CHAR, mp1, mp2);
}

MRESULT FindBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBACKGROUND:
        return TRUE;
    case WM_CHAR:
        if (hwnd == g_hwndBar && g_pAppData)
            Key(mp1, mp2);
        return 0;
    case WM_DESTROY:
        // Also with the frame, at the end.
        WinSetAccessibleText(hwnd, nullptr, nullptr, nullptr);
        if (hwnd == g_hwndBar) {
            g_hwndBar = 0;
            g_state = FindBarState {};
            // The view may be gone already: its marks are dropped without a redraw.
            SetMarkPattern(std::string(), false);
        }
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

BOOL OpenFindBar(PAPPDATA pAppData)
{
    PSCROLLDATA psd = ViewData(pAppData);
    if (!psd)
        return FALSE;
    if (g_hwndBar == 0) {
        if (!WinRegisterClass(pAppData->hab, FINDBAR_CLASS, FindBarProc, 0, 0))
            return FALSE;
        // As high as a row of the log and its padding, in the log's font.
        const LONG cy = psd->lLineHeight + 2 * PADDING;
        g_hwndBar = WinCreateWindow(pAppData->hwndFrame, FINDBAR_CLASS, "", WS_VISIBLE, 0, 0,
            LONG(psd->usClientWidth), cy, pAppData->hwndFrame, HWND_TOP, FID_FINDBAR, nullptr,
            nullptr);
        if (g_hwndBar == 0)
            return FALSE;
        if (pAppData->pszFont)
            WinSetPresParam(g_hwndBar, PP_FONTNAMESIZE, ULONG(std::strlen(pAppData->pszFont) + 1),
                pAppData->pszFont);
        g_pAppData = pAppData;
        g_state = FindBarState {};
        WinSetAccessibleEntry(g_hwndBar, AccessText, "Find");
    }
    WinSetFocus(HWND_DESKTOP, g_hwndBar);
    return TRUE;
}

void CloseFindBar(PAPPDATA pAppData)
{
    if (g_hwndBar == 0)
        return;
    if (PSCROLLDATA psd = ViewData(pAppData))
        EndFind(psd);
    const HWND hwnd = g_hwndBar;
    g_hwndBar = 0;
    g_state = FindBarState {};
    WinDestroyWindow(hwnd);
    WinSetFocus(HWND_DESKTOP, pAppData->hwndClient);
}

HWND FindBarWindow()
{
    return g_hwndBar;
}

FindBarState QueryFindBar()
{
    return g_state;
}

std::string FindBarText(const FindBarState& state)
{
    // Code page 437's middle dot and vertical bar.
    std::string strText = LABEL + state.strPattern + "   ";
    if (!state.strWord.empty())
        strText += state.strWord + "  ";
    strText += "\xB3 Alt+C ";
    strText += state.fMatchCase ? "match case" : "ignore case";
    strText += " \xFA Enter newer \xFA Shift+Enter older \xFA Esc close";
    return strText;
}
