// The view's selection as the user makes it: the mouse, the auto-scroll past the edges, Select
// All, and the selection's text. Its state and its drawing lie a floor below
// (view/selectionstate.cpp), for the paint and the notices that call them.
#include "view/selection.h"
#include "view/selectionstate.h"

#include "platform/pm/pmclip.h"
#include "platform/pm/pmcolor.h"
#include "platform/pm/pmmouse.h"
#include "platform/pm/pmtimer.h"
#include "platform/pm/pmwin.h"
#include "view/logbuffer.h"
#include "view/viewgutter.h"
#include "view/viewjump.h"
#include "view/viewops.h"

#include <algorithm>

namespace {

// The view's selection (view/selectionstate.h): there is one view.
Selection& selView = TheSelection();

constexpr ULONG SCROLL_INTERVAL = 50; // milliseconds between auto-scroll steps

// Rounds towards minus infinity, for positions above or left of the window.
LONG FloorDiv(LONG a, LONG b)
{
    const LONG q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

LONG RowLength(PSCROLLDATA psd, LONG lRow)
{
    CHAR ach[LOG_WIDTH_MAX + 1];
    if (lRow < 0)
        return 0;
    return LONG(QueryLogText(psd->pAppData, ULONG(lRow), 0, ach, sizeof ach));
}

// The row under a pointer position, kept within the log.
LONG RowAt(PSCROLLDATA psd, SHORT y)
{
    const LONG lFromTop = LONG(psd->usClientHeight) - 1 - y;
    const LONG lRow = psd->lVertPos + FloorDiv(lFromTop, Divisor(psd->lLineHeight));
    return std::clamp<LONG>(lRow, 0, LONG(psd->pAppData->PresentationParameters.ulLines) - 1);
}

LONG ClampCol(PSCROLLDATA psd, LONG lCol)
{
    return std::clamp<LONG>(lCol, 0, LONG(psd->pAppData->PresentationParameters.ulWidth));
}

// The place between cells nearest to the pointer.
LOGPOS PlaceAt(PSCROLLDATA psd, SHORT x, SHORT y)
{
    const LONG lCharWidth = Divisor(psd->lCharWidth);
    const LONG xText = LONG(x) - GutterWidth(psd);
    return LOGPOS { RowAt(psd, y),
        ClampCol(psd, psd->lHorzPos + FloorDiv(xText + lCharWidth / 2, lCharWidth)) };
}

// The cell under the pointer.
LOGPOS CellAt(PSCROLLDATA psd, SHORT x, SHORT y)
{
    return LOGPOS { RowAt(psd, y),
        ClampCol(
            psd, psd->lHorzPos + FloorDiv(LONG(x) - GutterWidth(psd), Divisor(psd->lCharWidth))) };
}

// Characters of one class make a word: letters, digits and '_' (and the code page's letters
// above 0x7F), blanks, or any other sign.
int CharClass(CHAR c)
{
    const auto b = UCHAR(c);
    if (b == ' ' || b == 0)
        return 0;
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_'
        || b >= 0x80)
        return 1;
    return 2;
}

// The word holding the cell: from its first cell to after its last one.
void WordAt(PSCROLLDATA psd, LOGPOS posCell, LOGPOS* pposFrom, LOGPOS* pposTo)
{
    CHAR ach[LOG_WIDTH_MAX + 1];
    const auto cch = LONG(QueryLogText(psd->pAppData, ULONG(posCell.lRow), 0, ach, sizeof ach));
    if (posCell.lCol >= cch) {
        *pposFrom = *pposTo = LOGPOS { posCell.lRow, cch };
        return;
    }
    const int cls = CharClass(ach[posCell.lCol]);
    LONG lFrom = posCell.lCol;
    LONG lTo = posCell.lCol + 1;
    while (lFrom > 0 && CharClass(ach[lFrom - 1]) == cls)
        --lFrom;
    while (lTo < cch && CharClass(ach[lTo]) == cls)
        ++lTo;
    *pposFrom = LOGPOS { posCell.lRow, lFrom };
    *pposTo = LOGPOS { posCell.lRow, lTo };
}

// The rows a selection covers, for redrawing; false without one.
bool RowsOf(const Selection& sel, LONG* plFirst, LONG* plLast)
{
    if (!sel.fShown)
        return false;
    *plFirst = std::min(sel.posAnchor.lRow, sel.posPointer.lRow);
    *plLast = std::max(sel.posAnchor.lRow, sel.posPointer.lRow);
    return true;
}

// Redraws what changed between the selection before and now.
void Redraw(PSCROLLDATA psd, const Selection& before)
{
    RowCopy rows;
    {
        // The rows are drawn as the store is now, so the notices that wait are followed first:
        // the scroll they bring would otherwise move rows that are newer than the picture. It
        // moves the selection with the text; the rows before move with the picture.
        const LogAccess log = LockLog();
        const LONG lScrolled = FollowWaitingNoticesLocked(log, psd, &rows);
        LONG lFirst = 0;
        LONG lLast = -1;
        LONG lFirstNow = 0;
        LONG lLastNow = 0;
        const bool fBefore = RowsOf(before, &lFirst, &lLast);
        lFirst = std::max<LONG>(lFirst - lScrolled, 0);
        lLast -= lScrolled;
        if (RowsOf(selView, &lFirstNow, &lLastNow)) {
            lFirst = fBefore ? std::min(lFirst, lFirstNow) : lFirstNow;
            lLast = fBefore ? std::max(lLast, lLastNow) : lLastNow;
        }
        rows.take(log, psd, lFirst, lLast);
    }
    rows.redraw(psd);
}

void Set(PSCROLLDATA psd, LOGPOS posAnchor, LOGPOS posPointer)
{
    const Selection before = selView;
    selView.posAnchor = posAnchor;
    selView.posPointer = posPointer;
    selView.fShown = !(posAnchor == posPointer);
    Redraw(psd, before);
}

// Moves the pointer's end to the pointer, by the unit the drag started with.
void ExtendTo(PSCROLLDATA psd, SHORT x, SHORT y)
{
    switch (selView.unit) {
    case SelectUnit::Character:
        Set(psd, selView.posAnchor, PlaceAt(psd, x, y));
        return;
    case SelectUnit::Word: {
        LOGPOS posFrom;
        LOGPOS posTo;
        WordAt(psd, CellAt(psd, x, y), &posFrom, &posTo);
        if (posFrom < selView.posUnitFrom)
            Set(psd, selView.posUnitTo, posFrom);
        else
            Set(psd, selView.posUnitFrom, std::max(posTo, selView.posUnitTo));
        return;
    }
    case SelectUnit::Row: {
        const LONG lRow = RowAt(psd, y);
        if (lRow < selView.posUnitFrom.lRow)
            Set(psd, selView.posUnitTo, LOGPOS { lRow, 0 });
        else
            Set(psd, selView.posUnitFrom,
                std::max(LOGPOS { lRow, RowLength(psd, lRow) }, selView.posUnitTo));
        return;
    }
    }
}

// A double or triple click chose a unit: it is selected, and a drag goes on from it.
void SelectUnitAt(PSCROLLDATA psd, SelectUnit unit, SHORT x, SHORT y)
{
    LOGPOS posFrom;
    LOGPOS posTo;
    if (unit == SelectUnit::Word) {
        WordAt(psd, CellAt(psd, x, y), &posFrom, &posTo);
    } else {
        const LONG lRow = RowAt(psd, y);
        posFrom = LOGPOS { lRow, 0 };
        posTo = LOGPOS { lRow, RowLength(psd, lRow) };
    }
    selView.unit = unit;
    selView.posUnitFrom = posFrom;
    selView.posUnitTo = posTo;
    selView.fDragging = true;
    Set(psd, posFrom, posTo);
}

void Press(PSCROLLDATA psd, SHORT x, SHORT y, USHORT fsKeys)
{
    selView.fDragging = true;
    if ((fsKeys & KC_SHIFT) && selView.fShown) {
        // Extends from the end that stays, by characters.
        selView.unit = SelectUnit::Character;
        Set(psd, selView.posAnchor, PlaceAt(psd, x, y));
        return;
    }
    const Selection before = selView;
    selView.fShown = false;
    selView.unit = SelectUnit::Character;
    selView.posAnchor = selView.posPointer = PlaceAt(psd, x, y);
    Redraw(psd, before);
}

void Release(PSCROLLDATA psd)
{
    selView.fDragging = false;
    WinStopTimer(psd->pAppData->hab, psd->hwndView, ID_SELECTION_SCROLL);
    if (selView.fShown)
        WinSetClipbrdText(psd->pAppData->hab, CLIPBRD_PRIMARY, SelectionText(psd));
}

// Outside the window the view scrolls towards the pointer, a line a step, faster the farther
// the pointer is.
void FollowPointer(PSCROLLDATA psd)
{
    const LONG y = selView.yPointer;
    const LONG lHeight = LONG(psd->usClientHeight);
    const bool fOutside = y < 0 || y >= lHeight;
    if (fOutside)
        WinStartTimer(psd->pAppData->hab, psd->hwndView, ID_SELECTION_SCROLL, SCROLL_INTERVAL);
    else
        WinStopTimer(psd->pAppData->hab, psd->hwndView, ID_SELECTION_SCROLL);
}

void AutoScroll(PSCROLLDATA psd)
{
    if (!selView.fDragging) {
        WinStopTimer(psd->pAppData->hab, psd->hwndView, ID_SELECTION_SCROLL);
        return;
    }
    const LONG y = selView.yPointer;
    const LONG lHeight = LONG(psd->usClientHeight);
    const LONG lLineHeight = Divisor(psd->lLineHeight);
    LONG lSteps = 0;
    if (y >= lHeight)
        lSteps = -(1 + (y - lHeight) / lLineHeight);
    else if (y < 0)
        lSteps = 1 + (-1 - y) / lLineHeight;
    if (lSteps == 0)
        return;
    const LONG lPos = std::clamp<LONG>(psd->lVertPos + lSteps, 0, psd->lVertMax);
    if (lPos != psd->lVertPos)
        ScrollViewTo(psd, lPos);
    // The selection reaches the row at the edge the pointer is beyond.
    const auto yEdge = SHORT(y < 0 ? 0 : lHeight - 1);
    ExtendTo(psd, selView.xPointer, yEdge);
}

} // namespace

bool SelectionMouse(PSCROLLDATA psd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const SHORT x = SHORT1FROMMPS(mp1);
    const SHORT y = SHORT2FROMMPS(mp1);
    switch (msg) {
    case WM_BUTTON1DOWN:
        selView.xPointer = x;
        selView.yPointer = y;
        Press(psd, x, y, SHORT2FROMMP(mp2));
        return true;
    case WM_BUTTON1DBLCLK:
        SelectUnitAt(psd, SelectUnit::Word, x, y);
        return true;
    case WM_BUTTON1TRIPLECLK:
        SelectUnitAt(psd, SelectUnit::Row, x, y);
        return true;
    case WM_MOUSEMOVE:
        if (!selView.fDragging)
            return true;
        selView.xPointer = x;
        selView.yPointer = y;
        // Within the window the pointer's row; beyond it the timer moves the view first.
        if (y >= 0 && y < LONG(psd->usClientHeight))
            ExtendTo(psd, x, y);
        FollowPointer(psd);
        return true;
    case WM_BUTTON1UP:
        if (selView.fDragging)
            Release(psd);
        return true;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) != ID_SELECTION_SCROLL)
            return false;
        AutoScroll(psd);
        return true;
    default:
        return false;
    }
}

void SelectAll(PSCROLLDATA psd)
{
    selView.fDragging = false;
    selView.unit = SelectUnit::Character;
    Set(psd, LOGPOS { 0, 0 }, LogEnd(psd->pAppData));
    if (selView.fShown)
        WinSetClipbrdText(psd->pAppData->hab, CLIPBRD_PRIMARY, SelectionText(psd));
}

void ClearSelection(PSCROLLDATA psd)
{
    const Selection before = selView;
    selView.fShown = false;
    Redraw(psd, before);
}

std::string SelectionText(PSCROLLDATA psd)
{
    // Under the lock the reader cannot append, so once the notices it has posted are handled
    // the view's rows are the store's.
    RowCopy rows;
    std::string text;
    {
        const LogAccess log = LockLog();
        FollowWaitingNoticesLocked(log, psd, &rows);
        LOGPOS posFrom;
        LOGPOS posTo;
        if (SelectionRange(&posFrom, &posTo))
            text = LogTextLocked(log, psd->pAppData, posFrom, posTo);
    }
    rows.redraw(psd);
    return text;
}
