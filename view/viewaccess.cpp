// The log view's accessible face: its text, the caret and the selection.
#include "view/viewaccess.h"

#include "view/logbuffer.h"
#include "view/logtext.h"
#include "view/selection.h"
#include "view/viewannounce.h"

#include "platform/pm/pmaccess.h"
#include "platform/pm/pmwindow.h"

#include <algorithm>

namespace {

// Describes the visible part of the log to accessibility clients: its text, with the caret and
// selection as offsets into it. Offset builds the text from the first visible row to a place and
// takes its size, so offsets agree with strText, which comes from the same function.
// InitViewAccess registers the callbacks once the window exists, and ForgetViewAccess removes them
// before the record is deleted.
ULONG Offset(const LogAccess& log, PAPPDATA pAppData, LOGPOS posFirst, LOGPOS pos)
{
    if (pos < posFirst)
        return 0;
    return ULONG(LogTextLocked(log, pAppData, posFirst, pos).size());
}

BOOL ViewText(HWND hwnd, PACCESSTEXT pat)
{
    const auto* psd = static_cast<const ScrollData*>(WinQueryWindowPtr(hwnd, QWL_USER));
    if (!psd)
        return FALSE;
    PAPPDATA pAppData = psd->pAppData;
    const LONG lWidth = LONG(pAppData->PresentationParameters.ulWidth);
    const LOGPOS posFirst { psd->lVertPos, 0 };
    LOGPOS posLast { psd->lVertPos + std::max<LONG>(psd->lVisibleRows, 1) - 1, lWidth };
    LOGPOS posSelFrom {};
    LOGPOS posSelTo {};
    const bool fSelection = SelectionRange(&posSelFrom, &posSelTo);
    // Held until the return, so that the cursor, the text and the offsets describe the same state
    // of the log.
    const LogAccess log = LockLog();
    const LOGPOS posCursor { LONG(log->ulCurRow), LONG(log->ulCurCol) };
    // The empty rows below the text and the cursor are not read out, as Copy leaves them out.
    posLast = std::min(posLast, std::max(LogEndLocked(log, pAppData), posCursor));
    pat->strText = LogTextLocked(log, pAppData, posFirst, posLast);
    // A cursor below the visible rows puts the caret at the text's end, one above them at 0.
    pat->ulCaret = Offset(log, pAppData, posFirst, std::min(posCursor, posLast));
    pat->ulSelStart = pat->ulSelEnd = 0;
    if (fSelection) {
        posSelFrom = std::max(posSelFrom, posFirst);
        posSelTo = std::min(posSelTo, posLast);
        // A selection outside the view fails here: with row 10 on top and rows 2 to 4 selected,
        // the start becomes row 10 and the end stays in row 4, so both offsets remain 0.
        if (posSelFrom < posSelTo) {
            pat->ulSelStart = Offset(log, pAppData, posFirst, posSelFrom);
            pat->ulSelEnd = Offset(log, pAppData, posFirst, posSelTo);
        }
    }
    return TRUE;
}

} // namespace

void InitViewAccess(PSCROLLDATA psd)
{
    WinSetAccessibleText(psd->hwndView, ViewText, ArrivedLines, "Log");
}

void ForgetViewAccess(PSCROLLDATA psd)
{
    WinSetAccessibleText(psd->hwndView, nullptr, nullptr, nullptr);
}
