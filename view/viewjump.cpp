// Home, End and Clear Log in the view.
#include "view/viewjump.h"

#include "view/logbuffer.h"
#include "view/selection.h"
#include "view/viewops.h"

#include <algorithm>

void ScrollViewTo(PSCROLLDATA psd, LONG lPos)
{
    const LONG lSlider = std::clamp<LONG>(lPos, 0, std::max<LONG>(psd->lVertMax, 0));
    WinSendMsg(psd->hwndView, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
        MPFROM2SHORT(USHORT(lSlider), SB_SLIDERPOSITION));
}

void ShowOldestText(PSCROLLDATA psd)
{
    ScrollViewTo(psd, 0);
}

void ShowNewestText(PSCROLLDATA psd)
{
    LONG lRow = 0;
    RowCopy rows;
    {
        const LogAccess log = LockLog();
        // Taken under the same lock that reads the cursor row, so that lRow and the view's state
        // describe the same content.
        FollowWaitingNoticesLocked(log, psd, &rows);
        lRow = LONG(log->ulCurRow);
    }
    rows.redraw(psd);
    // With 25 visible rows, cursor row 99 gives position 75, so rows 75 to 99 show; row 10 gives
    // -14, clamped to 0.
    ScrollViewTo(psd, std::clamp<LONG>(lRow + 1 - psd->lVisibleRows, 0, psd->lVertMax));
}

void ClearLogAndView(PSCROLLDATA psd)
{
    RowCopy rows;
    {
        const LogAccess log = LockLog();
        // The clearing is sent, not posted, so it would overtake the notices waiting now, which
        // tell of rows from before it.
        FollowWaitingNoticesLocked(log, psd, &rows);
    }
    rows.redraw(psd);
    WinSendMsg(psd->hwndView, UM_CLEARLOG, 0, 0);
    ScrollViewTo(psd, 0);
}
