// Home, End and Clear Log in the view.
#include "view/viewjump.h"

#include "view/logbuffer.h"
#include "view/selection.h"
#include "view/viewops.h"

#include <algorithm>
#include <mutex>

namespace {

// Notices handled at most: the reader waits on the lock meanwhile, so there are only those it
// posted before.
constexpr int MAX_WAITING_NOTICES = 1 << 20;

} // namespace

void ShowOldestText(PSCROLLDATA psd)
{
    MoveToRow(psd, 0);
}

void ShowNewestText(PSCROLLDATA psd)
{
    LONG lRow = 0;
    {
        std::lock_guard lock(LogMutex());
        HandleWaitingNotices(psd);
        lRow = LONG(ulCurRow);
    }
    MoveToRow(psd, std::clamp<LONG>(lRow + 1 - psd->lVisibleRows, 0, psd->lVertMax));
}

void HandleWaitingNotices(PSCROLLDATA psd)
{
    const HAB hab = psd->pAppData->hab;
    QMSG qmsg;
    for (int i = 0; i < MAX_WAITING_NOTICES
         && WinPeekMsg(hab, &qmsg, psd->hwndView, UM_DRAWLINES, UM_SCROLLUP, PM_REMOVE);
         ++i)
        WinDispatchMsg(hab, &qmsg);
}

void ClearLogAndView(PSCROLLDATA psd)
{
    {
        std::lock_guard lock(LogMutex());
        HandleWaitingNotices(psd);
        WinSendMsg(psd->hwndView, UM_CLEARLOG, 0, 0);
    }
    MoveToRow(psd, 0);
}
