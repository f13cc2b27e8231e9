// The view's handling of the log's notices, UM_SCROLLUP and UM_DRAWLINES.
#include "view/viewops.h"

#include "view/logbuffer.h"
#include "view/selection.h"
#include "view/viewannounce.h"
#include "view/viewmarks.h"

#include <algorithm>

namespace {

// Notices taken along with the one at hand, at most: a few milliseconds of a flood's.
constexpr int MAX_TAKEN_ALONG = 1024;

// What a run of notices asks for: how far the content moved up, the rows that changed (row
// numbers once it has moved), and where the view ends up, worked out notice by notice as if
// each had been handled on its own: the rows of each come into view in turn.
struct Notices {
    const ScrollData* psd;
    LONG lPos;
    LONG lScrolled = 0;
    bool fDraw = false;
    bool fMove = false;
    LONG lFirst = 0;
    LONG lLast = 0;
    int cTaken = 0; // taken along with the first

    void add(ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        const LONG l1 = LONG(LONGFROMMP(mp1));
        if (msg == UM_SCROLLUP) {
            // The row numbers on the screen stay; rows noted before moved up with the content.
            lScrolled += l1;
            lFirst -= l1;
            lLast -= l1;
            return;
        }
        const LONG lRowFirst = std::max<LONG>(l1, 0);
        const LONG lRowLast = LONG(LONGFROMMP(mp2));
        LONG lSlider = 0;
        if (PositionShowingRows(psd, lPos, lRowFirst, lRowLast, &lSlider)) {
            lPos = SliderPosition(psd, lPos, lSlider);
            fMove = true;
        }
        lFirst = fDraw ? std::min(lFirst, lRowFirst) : lRowFirst;
        lLast = fDraw ? std::max(lLast, lRowLast) : lRowLast;
        fDraw = true;
    }
};

// Whether a notice waits for the view in front of any clearing of the log. A clearing is not
// passed: the rows before and after it are not the same.
bool NoticeWaits(const ScrollData* psd)
{
    QMSG qmsg;
    return WinPeekMsg(
               psd->pAppData->hab, &qmsg, psd->hwndView, UM_DRAWLINES, UM_SCROLLUP, PM_NOREMOVE)
        && qmsg.msg != UM_CLEARLOG;
}

// Takes waiting notices into notices until it holds MAX_TAKEN_ALONG besides its first. Returns
// whether more wait.
bool TakeWaiting(const ScrollData* psd, Notices& notices)
{
    QMSG qmsg;
    for (; notices.cTaken < MAX_TAKEN_ALONG; ++notices.cTaken) {
        if (!NoticeWaits(psd))
            return false;
        WinPeekMsg(psd->pAppData->hab, &qmsg, psd->hwndView, UM_DRAWLINES, UM_SCROLLUP, PM_REMOVE);
        notices.add(qmsg.msg, qmsg.mp1, qmsg.mp2);
    }
    return NoticeWaits(psd);
}

// Shifts the picture and moves the view as the run asks. Returns whether its changed rows
// (notices.lFirst ... lLast) are to be drawn now, which the caller does from the store under
// the log lock, where the store is as the notices taken so far leave it; when more wait they
// are only invalidated, and the paint that follows takes those notices first.
bool Follow(PSCROLLDATA psd, const Notices& notices, bool fMoreWait)
{
    if (notices.lScrolled != 0) {
        SelectionScrolled(notices.lScrolled);
        ViewAccessScrolled(notices.lScrolled);
        FindScrolled(notices.lScrolled);
        ShiftPicture(psd, notices.lScrolled);
        // A match that was found stays where it is on the screen while the log drops lines.
        if (FindHoldsView())
            MoveView(psd, psd->lVertPos - notices.lScrolled);
    }
    // While the user selects or looks at a match, the text stays where it is.
    if (notices.fMove && !SelectionHoldsView() && !FindHoldsView())
        MoveView(psd, notices.lPos);
    if (!notices.fDraw)
        return false;
    if (!fMoreWait)
        return true;
    InvalidateRows(psd, notices.lFirst, notices.lLast);
    return false;
}

} // namespace

void FollowNotices(PSCROLLDATA psd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The notices that wait for the view are taken along and handled with this one, as one
    // scroll and one draw: what AppendText posts when the reader reads their blocks in one go.
    // A station that floods the line sends tens of thousands a second; handled one by one they
    // would fall behind the text, and input would wait behind them. They may be taken from
    // behind other messages: a notice tells of a change the store has already had, and the
    // messages that change the store on this thread do so only when they are handled.
    // The rows are copied under the log lock once the last notice waiting then is taken:
    // AppendText posts under it, so no block can come in between, and the rows copied are the
    // ones the notices describe. Posting under the log lock, peeking under it: the same order,
    // log then queue. Most notices are taken before the lock, which the reader needs for every
    // block, and the drawing waits until the lock is back: the reader never waits for either.
    Notices notices { psd, psd->lVertPos };
    notices.add(msg, mp1, mp2);
    if (TakeWaiting(psd, notices)) {
        // The paint that follows takes the rest first; nothing is read from the store here.
        Follow(psd, notices, true);
        return;
    }
    // Window thread only, so one copy serves every call, and its buffers stay allocated.
    static RowCopy rows;
    rows.clear();
    {
        const LogAccess log = LockLog();
        const bool fMoreWait = TakeWaiting(psd, notices);
        if (Follow(psd, notices, fMoreWait))
            rows.take(log, psd, notices.lFirst, notices.lLast);
        if (!fMoreWait)
            AnnounceLinesLocked(log, psd);
    }
    rows.redraw(psd);
}

LONG FollowWaitingNoticesLocked(const LogAccess& log, PSCROLLDATA psd, RowCopy* pRows)
{
    // The reader cannot post while the lock is held, so the queue ends somewhere. Only the last
    // run copies rows; the ones before it invalidate theirs.
    LONG lScrolled = 0;
    for (bool fMoreWait = NoticeWaits(psd); fMoreWait;) {
        Notices notices { psd, psd->lVertPos };
        fMoreWait = TakeWaiting(psd, notices);
        lScrolled += notices.lScrolled;
        if (Follow(psd, notices, fMoreWait))
            pRows->take(log, psd, notices.lFirst, notices.lLast);
    }
    return lScrolled;
}
