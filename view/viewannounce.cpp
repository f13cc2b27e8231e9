// The lines that complete in the log, announced.
#include "view/viewannounce.h"

#include "view/logbuffer.h"
#include "view/logtext.h"

#include "platform/pm/pmaccess.h"
#include "platform/pm/pmwindow.h"

#include <algorithm>
#include <string>

namespace {

// The row where the lines not announced yet begin; stale while no screen reader listened, so
// that one that starts listening hears what arrives from then on, not the whole log.
LONG lAnnouncedRow = 0;
bool fAnnouncedStale = true;

} // namespace

void ViewAccessScrolled(LONG cRows)
{
    lAnnouncedRow -= cRows;
}

void ViewAccessReset()
{
    fAnnouncedStale = true;
}

void AnnounceLinesLocked(const LogAccess& log, const ScrollData* psd)
{
    if (!WinAccessibilityActive()) {
        fAnnouncedStale = true;
        return;
    }
    const LONG lCursorRow = LONG(log->ulCurRow);
    if (fAnnouncedStale) {
        fAnnouncedStale = false;
        lAnnouncedRow = lCursorRow;
        return;
    }
    if (lCursorRow > lAnnouncedRow)
        WinTextArrived(psd->hwndView);
}

BOOL ArrivedLines(HWND hwnd, std::string* pstrText)
{
    const auto* psd = static_cast<const ScrollData*>(WinQueryWindowPtr(hwnd, QWL_USER));
    if (!psd || fAnnouncedStale)
        return FALSE;
    const LogAccess log = LockLog();
    const LONG lCursorRow = LONG(log->ulCurRow);
    if (lCursorRow <= lAnnouncedRow)
        return FALSE;
    // A flood is not read out whole: a window's worth of its newest lines at most.
    const LONG lFrom
        = std::max({ lAnnouncedRow, lCursorRow - std::max<LONG>(psd->lVisibleRows, 1), LONG(0) });
    lAnnouncedRow = lCursorRow;
    *pstrText = LogTextLocked(log, psd->pAppData, LOGPOS { lFrom, 0 }, LOGPOS { lCursorRow, 0 });
    return TRUE;
}
