// The lines that complete in the log, announced.
#include "view/viewannounce.h"

#include "view/logtext.h"

#include "platform/pm/pmaccess.h"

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
    if (lCursorRow <= lAnnouncedRow)
        return;
    // A flood is not read out whole: a window's worth of its newest lines at most.
    const LONG lFrom
        = std::max({ lAnnouncedRow, lCursorRow - std::max<LONG>(psd->lVisibleRows, 1), LONG(0) });
    lAnnouncedRow = lCursorRow;
    const std::string text
        = LogTextLocked(log, psd->pAppData, LOGPOS { lFrom, 0 }, LOGPOS { lCursorRow, 0 });
    WinAnnounceText(psd->hwndView, text.c_str());
}
