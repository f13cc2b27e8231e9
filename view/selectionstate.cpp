// The view's selection as it stands, and its inverted drawing.
#include "view/selectionstate.h"

#include "view/logbuffer.h"
#include "view/selection.h"
#include "view/viewgutter.h"

#include "platform/pm/pmcolor.h"
#include "platform/pm/pmwin.h"

#include <algorithm>

// Keeps the single selection as two cell positions, moves them up as rows leave the log, and
// repaints the selected cells over text already drawn. The mouse handling changes the state
// through TheSelection(), while painting reads it through SelectionRange, which puts the ends in
// order. The static inside the function is built on first call, so selView can bind to it during
// start-up whatever the initialisation order.
Selection& TheSelection()
{
    static Selection s_sel {};
    return s_sel;
}

namespace {

Selection& selView = TheSelection();

} // namespace

bool SelectionRange(LOGPOS* pposFrom, LOGPOS* pposTo)
{
    if (!selView.fShown)
        return false;
    *pposFrom = std::min(selView.posAnchor, selView.posPointer);
    *pposTo = std::max(selView.posAnchor, selView.posPointer);
    return true;
}

void ForgetSelection()
{
    selView.fShown = false;
    selView.posAnchor = selView.posPointer = LOGPOS { 0, 0 };
    selView.posUnitFrom = selView.posUnitTo = LOGPOS { 0, 0 };
}

void SelectionScrolled(LONG cRows)
{
    // A place above the top of the log lies in text that is gone: the selection now begins
    // with the oldest row.
    const auto move = [cRows](LOGPOS& pos) {
        pos.lRow -= cRows;
        if (pos.lRow < 0)
            pos = LOGPOS { 0, 0 };
    };
    // With cRows 3, an anchor in row 1 becomes row 0, column 0, while a pointer at row 5, column 7
    // keeps its column in row 2.
    move(selView.posAnchor);
    move(selView.posPointer);
    move(selView.posUnitFrom);
    move(selView.posUnitTo);
    // Both ends met at the top, so nothing selected is left; a shown selection must not be empty.
    if (selView.posAnchor == selView.posPointer)
        selView.fShown = false;
}

bool SelectionHoldsView()
{
    return selView.fDragging;
}

void DrawSelectedCells(
    PSCROLLDATA psd, HPS hps, LONG lRow, PCCH achText, ULONG cchText, LONG yBaseline)
{
    LOGPOS posFrom;
    LOGPOS posTo;
    if (!SelectionRange(&posFrom, &posTo) || lRow < posFrom.lRow || lRow > posTo.lRow)
        return;
    const LONG lColFrom = lRow == posFrom.lRow ? posFrom.lCol : 0;
    const LONG lColTo = lRow == posTo.lRow ? posTo.lCol : LONG(LOG_WIDTH_MAX) + 1;
    const LONG lFirst = std::max(lColFrom, psd->lHorzPos);
    // lEnd is exclusive. With lHorzPos 10, 80 bytes of text and columns 5 to 20 selected, lFirst
    // is 10 and lEnd 20: ten cells from achText[0].
    const LONG lEnd = std::min(lColTo, psd->lHorzPos + LONG(cchText));
    if (lEnd <= lFirst)
        return;
    const LONG xText = GutterWidth(psd);
    const LONG xLeft = xText + (lFirst - psd->lHorzPos) * psd->lCharWidth;
    const LONG yBottom = yBaseline - psd->lDescender;
    const RECTL rcl = { xLeft, yBottom, xText + (lEnd - psd->lHorzPos) * psd->lCharWidth,
        yBottom + psd->lLineHeight };
    WinFillRect(hps, &rcl, CLR_NEUTRAL);
    GpiSetColor(hps, CLR_BACKGROUND);
    const POINTL ptl = { xLeft, yBaseline };
    GpiCharStringAt(hps, &ptl, lEnd - lFirst, achText + (lFirst - psd->lHorzPos));
    // Later text drawn in hps would otherwise come out in the background colour.
    GpiSetColor(hps, CLR_DEFAULT);
}
