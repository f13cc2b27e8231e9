// The marks of the search in the view: the pattern, the current match, and the matches that
// meet the rows in sight.
#include "view/viewmarks.h"

#include "platform/pm/pmcolor.h"
#include "platform/pm/pmwin.h"
#include "view/logbuffer.h"
#include "view/viewgutter.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// The marks of one row noted: the cells of the matches that meet it, [from, to) columns.
struct RowMarks {
    LONG lRow = -1;
    std::vector<std::pair<LONG, LONG>> cells;
};

struct MarkState {
    std::string strPattern; // folded unless fMatchCase
    bool fMatchCase = false;
    bool fCurrent = false;
    LOGPOS posCurrent {};
    ULONG cchCurrent = 0;
    bool fHold = false;
    std::vector<RowMarks> marks; // rows noted for drawing, each in the slot of its number
    std::string strWindow; // a row with what wraps into it and out of it, kept with its room
};

MarkState g_marks;

// Code page 437's letters with two cases: ASCII, and the accented ones that have both.
constexpr std::array<BYTE, 256> MakeFoldTable()
{
    std::array<BYTE, 256> ab {};
    for (int i = 0; i < 256; ++i)
        ab[size_t(i)] = BYTE(i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i);
    constexpr std::pair<BYTE, BYTE> PAIRS[] = { { 0x9A, 0x81 }, { 0x90, 0x82 }, { 0x8E, 0x84 },
        { 0x8F, 0x86 }, { 0x80, 0x87 }, { 0x92, 0x91 }, { 0x99, 0x94 }, { 0xA5, 0xA4 } };
    for (const auto& [bUpper, bLower] : PAIRS)
        ab[bUpper] = bLower;
    return ab;
}
constexpr std::array<BYTE, 256> FOLD = MakeFoldTable();

bool MatchesAt(const std::string& strText, size_t iAt)
{
    const std::string& strPattern = g_marks.strPattern;
    if (iAt + strPattern.size() > strText.size())
        return false;
    for (size_t i = 0; i < strPattern.size(); ++i) {
        const BYTE b = BYTE(strText[iAt + i]);
        if (BYTE(g_marks.fMatchCase ? b : FOLD[b]) != BYTE(strPattern[i]))
            return false;
    }
    return true;
}

// The current match's cells in row lRow, [from, to); empty when it does not meet the row. A
// match that runs past a full row goes on in the next.
std::pair<LONG, LONG> CurrentCells(const ScrollData* psd, LONG lRow)
{
    if (!g_marks.fCurrent)
        return { 0, 0 };
    const LONG lWidth = std::max<LONG>(LONG(psd->pAppData->PresentationParameters.ulWidth), 1);
    const LONG lStart = (g_marks.posCurrent.lRow - lRow) * lWidth + g_marks.posCurrent.lCol;
    const LONG lFrom = std::max<LONG>(lStart, 0);
    const LONG lTo = std::min<LONG>(lStart + LONG(g_marks.cchCurrent), lWidth);
    return lTo > lFrom ? std::pair { lFrom, lTo } : std::pair { LONG(0), LONG(0) };
}

} // namespace

std::string FoldCase(std::string str)
{
    for (char& ch : str)
        ch = char(FOLD[BYTE(ch)]);
    return str;
}

bool SetMarkPattern(const std::string& strPattern, bool fMatchCase)
{
    const std::string strNew = fMatchCase ? strPattern : FoldCase(strPattern);
    if (strNew == g_marks.strPattern && fMatchCase == g_marks.fMatchCase)
        return false;
    g_marks.strPattern = strNew;
    g_marks.fMatchCase = fMatchCase;
    g_marks.marks.clear();
    if (strNew.empty()) {
        g_marks.fCurrent = false;
        g_marks.fHold = false;
    }
    return true;
}

const std::string& MarkPattern()
{
    return g_marks.strPattern;
}

bool MarkMatchesCase()
{
    return g_marks.fMatchCase;
}

void SetCurrentMatch(LOGPOS pos, ULONG cch)
{
    g_marks.fCurrent = true;
    g_marks.posCurrent = pos;
    g_marks.cchCurrent = cch;
}

bool CurrentMatch(LOGPOS* ppos, ULONG* pcch)
{
    if (!g_marks.fCurrent)
        return false;
    *ppos = g_marks.posCurrent;
    *pcch = g_marks.cchCurrent;
    return true;
}

void HoldFoundView(bool fHold)
{
    g_marks.fHold = fHold;
}

bool FindHoldsView()
{
    return g_marks.fHold;
}

void FindScrolled(LONG cRows)
{
    if (!g_marks.fCurrent)
        return;
    g_marks.posCurrent.lRow -= cRows;
    if (g_marks.posCurrent.lRow < 0) {
        g_marks.fCurrent = false;
        g_marks.fHold = false;
    }
}

void ForgetFound()
{
    g_marks.fCurrent = false;
    g_marks.fHold = false;
    g_marks.marks.clear();
}

void NoteFoundCellsLocked(const LogAccess& log, const ScrollData* psd, LONG lRow)
{
    if (g_marks.strPattern.empty())
        return;
    if (lRow < 0)
        return;
    // Slots kept with their room, as a flood notes rows for every frame: twice the rows in
    // sight, so that the rows noted before the view moves by a window or less keep theirs.
    const size_t cSlots = 2 * size_t(std::max<LONG>(psd->lVisibleRows, 0) + 1);
    if (g_marks.marks.size() < cSlots)
        g_marks.marks.resize(cSlots);
    RowMarks& marks = g_marks.marks[size_t(lRow) % g_marks.marks.size()];
    marks.lRow = lRow;
    marks.cells.clear();
    const ULONG ulLines = psd->pAppData->PresentationParameters.ulLines;
    const ULONG ulWidth = psd->pAppData->PresentationParameters.ulWidth;
    const size_t cchContext = g_marks.strPattern.size() - 1;
    CHAR achRow[LOG_WIDTH_MAX + 1];
    // A match that meets the row starts at most cchContext cells before it, in the rows before
    // it that wrapped into it, and ends at most as far after it, in the rows it wrapped into.
    LONG lFirst = lRow;
    size_t cchBefore = 0;
    // A row is full when it holds a character in its last column: one byte is enough to tell.
    const auto full = [&](LONG l) {
        CHAR achLast[2];
        return QueryLogTextLocked(log, ULONG(l), ulWidth - 1, achLast, sizeof achLast) > 0;
    };
    while (lFirst > 0 && cchBefore < cchContext && full(lFirst - 1)) {
        --lFirst;
        cchBefore += ulWidth;
    }
    cchBefore = std::min(cchBefore, cchContext);
    std::string& strText = g_marks.strWindow;
    strText.clear();
    for (LONG l = lFirst; l < lRow; ++l) {
        const ULONG cch = QueryLogTextLocked(log, ULONG(l), 0, achRow, sizeof achRow);
        strText.append(achRow, cch);
    }
    strText.erase(0, strText.size() - cchBefore);
    const ULONG cchRow = QueryLogTextLocked(log, ULONG(lRow), 0, achRow, sizeof achRow);
    strText.append(achRow, cchRow);
    const size_t cchEnd = cchBefore + cchRow + cchContext;
    bool fWrapped = cchRow >= ulWidth;
    for (ULONG ul = ULONG(lRow) + 1; fWrapped && ul < ulLines && strText.size() < cchEnd; ++ul) {
        const ULONG cch = QueryLogTextLocked(log, ul, 0, achRow, sizeof achRow);
        strText.append(achRow, std::min<size_t>(cch, cchEnd - strText.size()));
        fWrapped = cch >= ulWidth;
    }
    const LONG lBefore = LONG(cchBefore);
    for (size_t i = 0; i + g_marks.strPattern.size() <= strText.size(); ++i) {
        if (!MatchesAt(strText, i))
            continue;
        const LONG lFrom = std::max<LONG>(LONG(i) - lBefore, 0);
        const LONG lTo
            = std::min<LONG>(LONG(i + g_marks.strPattern.size()) - lBefore, LONG(cchRow));
        if (lTo <= lFrom)
            continue;
        if (!marks.cells.empty() && lFrom <= marks.cells.back().second)
            marks.cells.back().second = std::max(marks.cells.back().second, lTo);
        else
            marks.cells.emplace_back(lFrom, lTo);
    }
}

void DrawFoundCells(
    PSCROLLDATA psd, HPS hps, LONG lRow, PCCH achText, ULONG cchText, LONG yBaseline)
{
    if (g_marks.strPattern.empty())
        return;
    const LONG yBottom = yBaseline - psd->lDescender;
    const LONG lVisibleEnd = psd->lHorzPos + LONG(cchText);
    const LONG xText = GutterWidth(psd);
    const auto xOf
        = [psd, xText](LONG lCol) { return xText + (lCol - psd->lHorzPos) * psd->lCharWidth; };
    // The other matches are underlined, thicker in a larger font.
    const LONG cyLine = std::max<LONG>(2, psd->lLineHeight / 8);
    const RowMarks* pMarks = lRow >= 0 && !g_marks.marks.empty()
        ? &g_marks.marks[size_t(lRow) % g_marks.marks.size()]
        : nullptr;
    if (pMarks && pMarks->lRow == lRow) {
        for (const auto& [lFrom, lTo] : pMarks->cells) {
            const LONG lFirst = std::max(lFrom, psd->lHorzPos);
            const LONG lEnd = std::min(lTo, lVisibleEnd);
            if (lEnd <= lFirst)
                continue;
            const RECTL rcl = { xOf(lFirst), yBottom, xOf(lEnd), yBottom + cyLine };
            WinFillRect(hps, &rcl, CLR_NEUTRAL);
        }
    }
    // The current match is drawn inverted, as a selection is.
    const auto [lFrom, lTo] = CurrentCells(psd, lRow);
    const LONG lFirst = std::max(lFrom, psd->lHorzPos);
    const LONG lEnd = std::min(lTo, lVisibleEnd);
    if (lEnd <= lFirst)
        return;
    const RECTL rcl = { xOf(lFirst), yBottom, xOf(lEnd), yBottom + psd->lLineHeight };
    WinFillRect(hps, &rcl, CLR_NEUTRAL);
    GpiSetColor(hps, CLR_BACKGROUND);
    const POINTL ptl = { xOf(lFirst), yBaseline };
    GpiCharStringAt(hps, &ptl, lEnd - lFirst, achText + (lFirst - psd->lHorzPos));
    GpiSetColor(hps, CLR_DEFAULT);
}
