// The view's painting: font metrics, WM_PAINT, drawing rows and showing the rows that changed.
#include "view/viewops.h"

#include "view/logbuffer.h"

#include <algorithm>
#include <cstdint>

namespace {

// A row draws at most lVisibleCols + 5 characters, and a line holds at most LOG_WIDTH_MAX.
constexpr ULONG ROW_BUFFER = LOG_WIDTH_MAX + 1;

} // namespace

LONG RowBaseline(const ScrollData* psd, LONG lRow)
{
    return RowBaselineAt(psd, lRow, psd->lVertPos);
}

LONG RowBaselineAt(const ScrollData* psd, LONG lRow, LONG lPos)
{
    // Rows far outside the window in a very large font lie beyond 32 bits; they stay beyond the
    // window at its limit.
    const int64_t llBaseline = int64_t(psd->usClientHeight) + psd->lDescender
        - int64_t(psd->lLineHeight) * (int64_t(lRow) - lPos + 1);
    return LONG(std::clamp<int64_t>(llBaseline, INT32_MIN, INT32_MAX));
}

void UpdateFontMetrics(PSCROLLDATA psd)
{
    FONTMETRICS fm {};
    const HPS hps = WinGetPS(psd->hwndView);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    psd->lCharWidth = fm.lAveCharWidth;
    psd->lLineHeight = fm.lMaxBaselineExt;
    psd->lDescender = fm.lMaxDescender;
    psd->fsFontType = fm.fsType;
}

void UpdateVisibleSize(PSCROLLDATA psd)
{
    psd->lVisibleRows = LONG(psd->usClientHeight) / Divisor(psd->lLineHeight);
    psd->lVisibleCols = LONG(psd->usClientWidth) / Divisor(psd->lCharWidth);
}

void PaintView(PSCROLLDATA psd)
{
    // The rows are read as the store is now: a notice that waits would move them afterwards,
    // so the waiting ones are handled first, under the same lock.
    const LogAccess log = LockLog();
    FollowWaitingNoticesLocked(log, psd);
    RECTL rcl {};
    const HPS hps = WinBeginPaint(psd->hwndView, 0, &rcl);
    GpiErase(hps);
    const LONG lLineHeight = Divisor(psd->lLineHeight);
    const LONG lHeight = LONG(psd->usClientHeight);
    const LONG lFirst = std::max<LONG>((lHeight - rcl.yTop) / lLineHeight + psd->lVertPos, 0);
    const LONG lLast = (lHeight - rcl.yBottom) / lLineHeight + psd->lVertPos;
    DrawRows(log, psd, hps, lFirst, lLast);
    WinEndPaint(hps);
}

void DrawRows(const LogAccess& log, PSCROLLDATA psd, HPS hps, LONG lFirst, LONG lLast)
{
    if (lLast < lFirst)
        return;
    PAPPDATA pAppData = psd->pAppData;
    const LONG lLines = LONG(pAppData->PresentationParameters.ulLines);
    const ULONG cchMax
        = std::min<ULONG>(ULONG(std::max<LONG>(psd->lVisibleCols, 0)) + 5, ROW_BUFFER - 1);
    CHAR achRow[ROW_BUFFER];
    // Rows beyond the log come from a paint at the bottom of the window, or from a notice
    // posted before a resize and handled after it.
    for (LONG lRow = std::max<LONG>(lFirst, 0); lRow <= lLast && lRow < lLines; ++lRow) {
        const ULONG cch
            = QueryLogTextLocked(log, ULONG(lRow), ULONG(psd->lHorzPos), achRow, cchMax + 1);
        if (cch == 0)
            continue;
        const POINTL ptl = { 0, RowBaseline(psd, lRow) };
        GpiCharStringAt(hps, &ptl, LONG(cch), achRow);
    }
}

void RedrawRows(const LogAccess& log, PSCROLLDATA psd, LONG lFirst, LONG lLast)
{
    // Rows outside the window would be drawn for nothing, and a flood's notices name thousands.
    lFirst = std::max({ lFirst, psd->lVertPos, LONG(0) });
    lLast = std::min(lLast, psd->lVertPos + psd->lVisibleRows);
    const HPS hps = WinGetPS(psd->hwndView);
    // A row is erased before it is drawn: a backspace leaves a blank, which draws nothing, so
    // the erased character would stay on the screen, and glyphs drawn over themselves darken.
    const LONG lLines = LONG(psd->pAppData->PresentationParameters.ulLines);
    for (LONG lRow = lFirst; lRow <= lLast && lRow < lLines; ++lRow) {
        const LONG yBottom = RowBaseline(psd, lRow) - psd->lDescender;
        const RECTL rclRow = { 0, yBottom, LONG(psd->usClientWidth), yBottom + psd->lLineHeight };
        WinFillRect(hps, &rclRow, CLR_BACKGROUND);
    }
    DrawRows(log, psd, hps, lFirst, lLast);
    WinReleasePS(hps);
}

void InvalidateRows(PSCROLLDATA psd, LONG lFirst, LONG lLast)
{
    lFirst = std::max({ lFirst, psd->lVertPos, LONG(0) });
    lLast = std::min(lLast, psd->lVertPos + psd->lVisibleRows);
    if (lLast < lFirst)
        return;
    const RECTL rcl = { 0, RowBaseline(psd, lLast) - psd->lDescender, LONG(psd->usClientWidth),
        RowBaseline(psd, lFirst) - psd->lDescender + psd->lLineHeight };
    WinInvalidateRect(psd->hwndView, &rcl, FALSE);
}
