// Home, End and Clear Log in the view.
#include "view/viewjump.h"

#include "view/logbuffer.h"
#include "view/selection.h"
#include "view/viewops.h"

#include <algorithm>

void ScrollViewTo(PSCROLLDATA psd, LONG lPos)
{
    // The inner max keeps the upper bound from falling below 0, as std::clamp requires.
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
    {
        // The lock ends with this block, before the send below: the view's paint takes it too.
        const LogAccess log = LockLog();
        FollowWaitingNoticesLocked(log, psd);
        lRow = LONG(log->ulCurRow);
    }
    // Row 99 with 25 visible rows gives 75; row 10 gives -14, raised to 0.
    ScrollViewTo(psd, std::clamp<LONG>(lRow + 1 - psd->lVisibleRows, 0, psd->lVertMax));
}

void ClearLogAndView(PSCROLLDATA psd)
{
    {
        const LogAccess log = LockLog();
        // Notices already waiting describe rows from before the clearing, so they are followed
        // first.
        FollowWaitingNoticesLocked(log, psd);
    }
    WinSendMsg(psd->hwndView, UM_CLEARLOG, 0, 0);
    ScrollViewTo(psd, 0);
}
