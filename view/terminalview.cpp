// The terminal view's window: creation and the message table.
#include "view/terminalview.h"

#include "view/logbuffer.h"
#include "view/selection.h"
#include "view/viewaccess.h"
#include "view/viewannounce.h"
#include "view/viewmarks.h"
#include "view/viewops.h"

#include "platform/pm/pmmouse.h"
#include "platform/pm/pmtimer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// WM_PAINT: takes the notices that wait, then erases and redraws the rows the update rectangle
// meets, so that what it draws matches what the notices described.
// Locking: takes the log lock to take the notices and copy the rows, and draws after it.
void PaintView(PSCROLLDATA psd)
{
    // The rows are read as the store is now: a notice that waits would move them afterwards,
    // so the waiting ones are handled first, under the same lock; both are drawn after it.
    RowCopy followed;
    RowCopy painted;
    HPS hps = 0;
    {
        const LogAccess log = LockLog();
        FollowWaitingNoticesLocked(log, psd, &followed);
        AnnounceLinesLocked(log, psd);
        RECTL rcl {};
        hps = WinBeginPaint(psd->hwndView, 0, &rcl);
        const LONG lLineHeight = Divisor(psd->lLineHeight);
        const LONG lHeight = LONG(psd->usClientHeight);
        const LONG lFirst = std::max<LONG>((lHeight - rcl.yTop) / lLineHeight + psd->lVertPos, 0);
        const LONG lLast = (lHeight - rcl.yBottom) / lLineHeight + psd->lVertPos;
        painted.take(log, psd, lFirst, lLast);
    }
    // The followed rows first: those in the update rectangle are erased and drawn once more by
    // the paint, with the same text.
    followed.redraw(psd);
    GpiErase(hps);
    painted.draw(psd, hps);
    WinEndPaint(hps);
}

constexpr ULONG WINDOW_WORDS = 4; // room for the ScrollData pointer

// Takes the client size of WM_SIZE (or the stored one) into the visible size and re-ranges the
// bars. A bar that pulls its position back (the window grew at the end of the log) changes what
// the top-left pixels show, and they were kept valid: they must be painted again.
void FollowSize(PSCROLLDATA psd)
{
    const LONG lVertPos = psd->lVertPos;
    const LONG lHorzPos = psd->lHorzPos;
    UpdateVisibleSize(psd);
    SetVertScrollBar(psd, psd->lVertPos, psd->pAppData->PresentationParameters.ulLines);
    SetHorzScrollBar(psd, psd->lHorzPos, psd->pAppData->PresentationParameters.ulWidth);
    if (psd->lVertPos != lVertPos || psd->lHorzPos != lHorzPos)
        WinInvalidateRect(psd->hwndView, nullptr, FALSE);
}

void FontChanged(PSCROLLDATA psd)
{
    UpdateFontMetrics(psd);
    UpdateVisibleSize(psd);
    SetVertScrollBar(psd, psd->lVertPos, psd->pAppData->PresentationParameters.ulLines);
    SetHorzScrollBar(psd, psd->lHorzPos, psd->pAppData->PresentationParameters.ulWidth);
    WinInvalidateRect(psd->pAppData->hwndFrame, nullptr, TRUE);
}

// The rows may have moved up, and the log may have become shorter than the view's position:
// the view shows the end of the log, the cursor's row at the bottom of the window.
void LogResized(PSCROLLDATA psd)
{
    PAPPDATA pAppData = psd->pAppData;
    const LONG lLines = LONG(pAppData->PresentationParameters.ulLines);
    const LONG lWidth = LONG(pAppData->PresentationParameters.ulWidth);
    const LONG lCursorRow = LONG(QueryLogCursor().ulRow);
    const LONG lPos
        = std::clamp(lCursorRow - std::max<LONG>(psd->lVisibleRows, 1) + 1, LONG(0), lLines - 1);
    SetVertScrollBar(psd, lPos, ULONG(lLines));
    SetHorzScrollBar(psd, std::min(psd->lHorzPos, lWidth - 1), ULONG(lWidth));
    WinInvalidateRect(pAppData->hwndFrame, nullptr, TRUE);
}

} // namespace

void ShowTimeStampGutter(HWND hwndView, BOOL fShow)
{
    auto* psd = static_cast<PSCROLLDATA>(WinQueryWindowPtr(hwndView, QWL_USER));
    if (!psd || psd->fGutter == (fShow ? TRUE : FALSE))
        return;
    psd->fGutter = fShow ? TRUE : FALSE;
    FollowSize(psd);
    WinInvalidateRect(hwndView, nullptr, FALSE);
}

BOOL CreateTerminalView(HWND hwndFrame, PAPPDATA pAppData)
{
    PSCROLLDATA psd = new (std::nothrow) ScrollData {};
    if (!psd)
        return TRUE;
    psd->pAppData = pAppData;
    psd->fGutter = pAppData->fTimeStamps ? TRUE : FALSE;
    CLASSINFO ci;
    if (!WinQueryClassInfo(pAppData->hab, TERMINAL_VIEW_CLASS, &ci))
        WinRegisterClass(pAppData->hab, TERMINAL_VIEW_CLASS, ScrollWindowProc, 0, WINDOW_WORDS);
    const HWND hwndView = WinCreateWindow(hwndFrame, TERMINAL_VIEW_CLASS, nullptr, WS_VISIBLE, 0, 0,
        0, 0, hwndFrame, HWND_TOP, FID_CLIENT, psd, nullptr);
    if (!hwndView) {
        // The window never took the record; start-up goes on with a frame that shows no log.
        delete psd;
        return TRUE;
    }
    psd->hwndView = hwndView;
    InitViewAccess(psd);
    if (pAppData->pszFont)
        WinSetPresParam(hwndView, PP_FONTNAMESIZE, ULONG(std::strlen(pAppData->pszFont) + 1),
            pAppData->pszFont);
    UpdateFontMetrics(psd);
    SetVertScrollBar(psd, psd->lVertPos, pAppData->PresentationParameters.ulLines);
    SetHorzScrollBar(psd, psd->lHorzPos, pAppData->PresentationParameters.ulWidth);
    return TRUE;
}

MRESULT ScrollWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    auto* psd = static_cast<PSCROLLDATA>(WinQueryWindowPtr(hwnd, QWL_USER));
    if (msg == WM_CREATE) {
        WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp1));
        return 0;
    }
    if (!psd)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY:
        ForgetViewAccess(psd);
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        delete psd;
        return 0;
    case WM_SIZE:
        psd->usClientWidth = SHORT1FROMMP(mp2);
        psd->usClientHeight = SHORT2FROMMP(mp2);
        FollowSize(psd);
        return 0;
    case WM_CALCVALIDRECTS:
        return CVR_ALIGNLEFT | CVR_ALIGNTOP;
    case WM_PAINT:
        PaintView(psd);
        return 0;
    case WM_PRESPARAMCHANGED:
        if (LONGFROMMP(mp1) == PP_FONTNAMESIZE)
            FontChanged(psd);
        return 0;
    case WM_VSCROLL:
        ScrollVert(psd, mp1, mp2);
        return 0;
    case WM_HSCROLL:
        ScrollHorz(psd, mp1, mp2);
        return 0;
    case WM_ERASEBACKGROUND:
        return TRUE;
    case UM_DRAWLINES:
    case UM_SCROLLUP:
        FollowNotices(psd, msg, mp1, mp2);
        return 0;
    case UM_CLEARLOG:
        ForgetSelection();
        ForgetFound();
        ViewAccessReset();
        ClearLog(hwnd);
        return 0;
    case UM_RESIZED:
        ForgetSelection();
        ForgetFound();
        ViewAccessReset();
        LogResized(psd);
        return 0;
    case WM_MOUSEMOVE:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON1TRIPLECLK:
    case WM_TIMER:
        if (SelectionMouse(psd, msg, mp1, mp2))
            return 0;
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
