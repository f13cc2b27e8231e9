// The view's painting: font metrics, WM_PAINT, drawing rows and showing the rows that changed.
#include "view/viewops.h"

#include "view/logbuffer.h"
#include "view/selection.h"
#include "view/viewannounce.h"
#include "view/viewgutter.h"
#include "view/viewmarks.h"

#include <algorithm>
#include <cstddef>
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
    psd->lVisibleCols
        = std::max<LONG>(LONG(psd->usClientWidth) - GutterWidth(psd), 0) / Divisor(psd->lCharWidth);
}

void RowCopy::take(const LogAccess& log, const ScrollData* psd, LONG lFirst, LONG lLast)
{
    // Rows outside the window would be drawn for nothing, and a flood's notices name thousands.
    // Rows beyond the log come from a paint at the bottom of the window, or from a notice
    // posted before a resize and handled after it.
    lFirst = std::max({ lFirst, psd->lVertPos, LONG(0) });
    lLast = std::min({ lLast, psd->lVertPos + psd->lVisibleRows,
        LONG(psd->pAppData->PresentationParameters.ulLines) - 1 });
    if (lLast < lFirst)
        return;
    // A row draws at most lVisibleCols + 5 characters.
    const ULONG cchMax
        = std::min<ULONG>(ULONG(std::max<LONG>(psd->lVisibleCols, 0)) + 5, ROW_BUFFER - 1);
    // A row is taken once: drawn twice over itself a glyph darkens.
    const size_t cBefore = m_rows.size();
    const auto taken = [&](LONG lRow) {
        return std::any_of(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(cBefore),
            [lRow](const Row& row) { return row.lRow == lRow; });
    };
    m_rows.reserve(cBefore + size_t(lLast - lFirst + 1));
    for (LONG lRow = lFirst; lRow <= lLast; ++lRow) {
        if (cBefore > 0 && taken(lRow))
            continue;
        const size_t cbUsed = m_text.size();
        m_text.resize(cbUsed + cchMax + 1);
        const ULONG cch = QueryLogTextLocked(
            log, ULONG(lRow), ULONG(psd->lHorzPos), m_text.data() + cbUsed, cchMax + 1);
        m_text.resize(cbUsed + cch);
        const int64_t llTime = psd->fGutter ? QueryLogTimeLocked(log, ULONG(lRow)) : -1;
        m_rows.push_back(Row { lRow, ULONG(cbUsed), cch, llTime });
        NoteFoundCellsLocked(log, psd, lRow);
    }
}

void RowCopy::clear()
{
    m_rows.clear();
    m_text.clear();
}

void RowCopy::redraw(PSCROLLDATA psd) const
{
    if (m_rows.empty())
        return;
    const HPS hps = WinGetPS(psd->hwndView);
    // A row is erased before it is drawn: a backspace leaves a blank, which draws nothing, so
    // the erased character would stay on the screen, and glyphs drawn over themselves darken.
    for (const Row& row : m_rows) {
        const LONG yBottom = RowBaseline(psd, row.lRow) - psd->lDescender;
        const RECTL rclRow = { 0, yBottom, LONG(psd->usClientWidth), yBottom + psd->lLineHeight };
        WinFillRect(hps, &rclRow, CLR_BACKGROUND);
    }
    draw(psd, hps);
    WinReleasePS(hps);
}

void RowCopy::draw(PSCROLLDATA psd, HPS hps) const
{
    const LONG xText = GutterWidth(psd);
    // A fixed-pitch font draws the stamp and the text as one string, so that a row costs one
    // drawing, as without the gutter; the canvas keeps each until the frame.
    const bool fJoined = psd->fGutter && (psd->fsFontType & FM_TYPE_FIXED);
    CHAR achJoined[TIME_STAMP_CHARS + 1 + ROW_BUFFER];
    for (const Row& row : m_rows) {
        PCCH pch = m_text.data() + row.ulOffset;
        const LONG yBaseline = RowBaseline(psd, row.lRow);
        if (fJoined && row.llTime >= 0) {
            const POINTL ptl = { 0, yBaseline };
            const ULONG cch = JoinTimeStamp(row.llTime, pch, row.cch, achJoined);
            GpiCharStringAt(hps, &ptl, LONG(cch), achJoined);
        } else {
            DrawTimeStamp(psd, hps, row.llTime, yBaseline);
            if (row.cch == 0)
                continue;
            const POINTL ptl = { xText, yBaseline };
            GpiCharStringAt(hps, &ptl, LONG(row.cch), pch);
        }
        DrawFoundCells(psd, hps, row.lRow, pch, row.cch, yBaseline);
        DrawSelectedCells(psd, hps, row.lRow, pch, row.cch, yBaseline);
    }
}

void RedrawRows(const LogAccess& log, PSCROLLDATA psd, LONG lFirst, LONG lLast)
{
    RowCopy rows;
    rows.take(log, psd, lFirst, lLast);
    rows.redraw(psd);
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
