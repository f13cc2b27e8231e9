// Finding text in the log: the search and the moves to its matches.
#include "view/viewfind.h"

#include "view/logbuffer.h"
#include "view/viewjump.h"
#include "view/viewmarks.h"
#include "view/viewops.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The log's text as Save Log As joins it, in code page 437, and where each row starts in it.
struct LogCopy {
    std::string strText;
    std::vector<size_t> aiRowStart;

    size_t OffsetOf(LOGPOS pos) const { return aiRowStart[size_t(pos.lRow)] + size_t(pos.lCol); }
    LOGPOS PosOf(size_t iOffset) const
    {
        const auto it = std::upper_bound(aiRowStart.begin(), aiRowStart.end(), iOffset);
        const size_t iRow = size_t(it - aiRowStart.begin()) - 1;
        return LOGPOS { LONG(iRow), LONG(iOffset - aiRowStart[iRow]) };
    }
};

LogCopy CopyLogLocked(const LogAccess& log, const ScrollData* psd)
{
    LogCopy copy;
    const ULONG ulLines = psd->pAppData->PresentationParameters.ulLines;
    const ULONG ulWidth = psd->pAppData->PresentationParameters.ulWidth;
    copy.aiRowStart.reserve(ulLines);
    CHAR achRow[LOG_WIDTH_MAX + 1];
    for (ULONG ulRow = 0; ulRow < ulLines; ++ulRow) {
        const ULONG cch = QueryLogTextLocked(log, ulRow, 0, achRow, sizeof achRow);
        copy.aiRowStart.push_back(copy.strText.size());
        copy.strText.append(achRow, cch);
        if (cch < ulWidth)
            copy.strText += '\n';
    }
    return copy;
}

// Every match's start in order; the pattern holds no line end, so none spans one.
std::vector<size_t> MatchStarts(const std::string& strText, const std::string& strPattern)
{
    std::vector<size_t> aiStarts;
    const std::boyer_moore_horspool_searcher searcher(strPattern.begin(), strPattern.end());
    for (auto it = strText.begin();;) {
        const auto found = std::search(it, strText.end(), searcher);
        if (found == strText.end())
            return aiStarts;
        aiStarts.push_back(size_t(found - strText.begin()));
        it = found + 1; // matches may overlap: each start is one
    }
}

// Shows the current match: the view moves, when it is out of sight, so that the match stands in
// the middle of the window, and to its columns when they are out of sight.
void ShowCurrent(PSCROLLDATA psd, LOGPOS pos, ULONG cch)
{
    const LONG lWidth = std::max<LONG>(LONG(psd->pAppData->PresentationParameters.ulWidth), 1);
    const LONG lFirst = pos.lRow;
    const LONG lLast = pos.lRow + (pos.lCol + LONG(cch) - 1) / lWidth;
    if (lFirst < psd->lVertPos || lLast >= psd->lVertPos + psd->lVisibleRows)
        ScrollViewTo(psd, lFirst - std::max<LONG>(psd->lVisibleRows - 1, 0) / 2);
    const LONG lEnd = pos.lCol + LONG(cch);
    if (lFirst == lLast && (pos.lCol < psd->lHorzPos || lEnd > psd->lHorzPos + psd->lVisibleCols)) {
        const LONG lPos = std::clamp<LONG>(pos.lCol - psd->lVisibleCols / 2, 0, psd->lHorzMax);
        WinSendMsg(psd->hwndView, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL),
            MPFROM2SHORT(USHORT(lPos), SB_SLIDERPOSITION));
    }
    HoldFoundView(true);
}

} // namespace

void SetFindPattern(PSCROLLDATA psd, const std::string& strPattern, bool fMatchCase)
{
    if (SetMarkPattern(strPattern, fMatchCase))
        WinInvalidateRect(psd->hwndView, nullptr, FALSE);
}

FindResult FindInLog(PSCROLLDATA psd, FindStep step)
{
    const std::string& strPattern = MarkPattern();
    if (strPattern.empty())
        return FindResult::NoPattern;
    RowCopy rows;
    LogCopy copy;
    {
        // The notices that wait first, so that the rows found are the rows the view shows.
        const LogAccess log = LockLog();
        FollowWaitingNoticesLocked(log, psd, &rows);
        copy = CopyLogLocked(log, psd);
    }
    rows.redraw(psd);
    if (!MarkMatchesCase())
        copy.strText = FoldCase(std::move(copy.strText));
    const std::vector<size_t> aiStarts = MatchStarts(copy.strText, strPattern);
    LOGPOS posCurrent {};
    ULONG cchCurrent = 0;
    const bool fHadCurrent = CurrentMatch(&posCurrent, &cchCurrent);
    const size_t iFrom = fHadCurrent ? copy.OffsetOf(posCurrent) : copy.strText.size();
    if (aiStarts.empty()) {
        ForgetFound();
        WinInvalidateRect(psd->hwndView, nullptr, FALSE);
        return FindResult::NotFound;
    }
    size_t iFound = 0;
    FindResult result = FindResult::Found;
    switch (step) {
    case FindStep::Typed: {
        // The newest at or before the current start: a longer pattern keeps its place.
        const auto it = std::upper_bound(aiStarts.begin(), aiStarts.end(), iFrom);
        if (it == aiStarts.begin()) {
            iFound = aiStarts.back();
            if (fHadCurrent)
                result = FindResult::WrappedToNewest;
        } else {
            iFound = *(it - 1);
        }
        break;
    }
    case FindStep::Newer: {
        const auto it = std::upper_bound(aiStarts.begin(), aiStarts.end(), iFrom);
        if (it == aiStarts.end() || !fHadCurrent) {
            iFound = aiStarts.front();
            result = FindResult::WrappedToOldest;
        } else {
            iFound = *it;
        }
        break;
    }
    case FindStep::Older: {
        const auto it = std::lower_bound(aiStarts.begin(), aiStarts.end(), iFrom);
        if (it == aiStarts.begin()) {
            iFound = aiStarts.back();
            result = FindResult::WrappedToNewest;
        } else {
            iFound = *(it - 1);
        }
        break;
    }
    }
    const LOGPOS posFound = copy.PosOf(iFound);
    SetCurrentMatch(posFound, ULONG(strPattern.size()));
    ShowCurrent(psd, posFound, ULONG(strPattern.size()));
    WinInvalidateRect(psd->hwndView, nullptr, FALSE);
    return result;
}

void EndFind(PSCROLLDATA psd)
{
    ForgetFound();
    if (SetMarkPattern(std::string(), false))
        WinInvalidateRect(psd->hwndView, nullptr, FALSE);
}

void ReleaseFoundView()
{
    HoldFoundView(false);
}
