// The log's store and cursor, and the interpretation of incoming text into it.
#include "view/logbuffer.h"

#include "view/logclock.h"
#include "view/scrolldata.h"

#include "platform/pm/pmwin.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

Locked<LogStore>& TheLog()
{
    static Locked<LogStore> log;
    return log;
}

// The rotation proper. The oldest row's slot becomes the newest row's once the top has moved
// past it.
void RotateLines(LogStore& store)
{
    // Byte ulWidth is 0 in every line already.
    std::memset(store.apszLines[store.ulTopSlot], 0, store.ulWidth);
    store.ulTopSlot = store.ulTopSlot + 1 < store.ulLines ? store.ulTopSlot + 1 : 0;
}

} // namespace

LogAccess LockLog()
{
    return TheLog().lock();
}

void AppendText(PAPPDATA pAppData, const void* pb, ULONG cb)
{
    AppendTextLocked(LockLog(), pAppData, pb, cb);
}

void AppendNotice(PAPPDATA pAppData, std::string_view text)
{
    const LogAccess log = LockLog();
    if (!log->apszLines)
        return;
    if (log->ulCurCol != 0)
        AppendTextLocked(log, pAppData, "\r", 1);
    AppendTextLocked(log, pAppData, text.data(), ULONG(text.size()));
    AppendTextLocked(log, pAppData, "\r", 1);
}

void AppendTextLocked(const LogAccess& log, PAPPDATA pAppData, const void* pb, ULONG cb)
{
    LogStore& store = *log;
    if (!store.apszLines)
        return;
    // The geometry changes only under the lock, so it holds for the whole block.
    const ULONG ulLines = store.ulLines;
    const ULONG ulWidth = store.ulWidth;
    const ULONG ulEntryRow = store.ulCurRow;
    ULONG cDropped = 0;
    ULONG ulRow = store.ulCurRow;
    ULONG ulCol = store.ulCurCol;
    ULONG ulSlot = store.SlotOfRow(ulRow);
    PSZ pszLine = store.apszLines[ulSlot];
    // Read once for the whole block, and only when a row begins in it: a row that begins
    // anywhere in the block gets the block's time.
    int64_t llNow = -1;

    const auto lineBreak = [&] {
        ulCol = 0;
        if (++ulRow == ulLines) {
            RotateLines(store);
            ++cDropped;
            ulRow = ulLines - 1;
        }
        ulSlot = store.SlotOfRow(ulRow);
        pszLine = store.apszLines[ulSlot];
    };

    const auto* pbText = static_cast<const BYTE*>(pb);
    for (ULONG i = 0; i < cb; ++i) {
        BYTE b = pbText[i];
        switch (b) {
        case 0x08:
            // The line's terminating 0 stays, so the erased character leaves a blank.
            if (ulCol > 0)
                pszLine[--ulCol] = ' ';
            break;
        case 0x0A:
            break;
        case 0x0C:
        case 0x0D:
            // Cuts off whatever backspaces left to the right of the cursor.
            pszLine[ulCol] = 0;
            lineBreak();
            break;
        case 0x00:
            b = 0xA8;
            [[fallthrough]];
        default:
            // An empty row begins; backspaces to column 0 leave blanks, and the row its time.
            if (ulCol == 0 && pszLine[0] == 0) {
                if (llNow < 0)
                    llNow = LogClockNow();
                store.allTimes[ulSlot] = llNow;
            }
            pszLine[ulCol] = char(b);
            pszLine[++ulCol] = 0;
            if (ulCol == ulWidth)
                lineBreak();
            break;
        }
    }
    store.ulCurRow = ulRow;
    store.ulCurCol = ulCol;

    if (cDropped > 0)
        WinPostMsg(pAppData->hwndClient, UM_SCROLLUP, MPFROMLONG(cDropped), MPVOID);
    const int64_t llFirst = std::max<int64_t>(int64_t(ulEntryRow) - cDropped, INT32_MIN);
    WinPostMsg(
        pAppData->hwndClient, UM_DRAWLINES, MPFROMLONG(ULONG(LONG(llFirst))), MPFROMLONG(ulRow));
}

ULONG QueryLogText(PAPPDATA, ULONG ulRow, ULONG ulFirstCol, PCH pchBuffer, ULONG cchBuffer)
{
    return QueryLogTextLocked(LockLog(), ulRow, ulFirstCol, pchBuffer, cchBuffer);
}

ULONG QueryLogTextLocked(
    const LogAccess& log, ULONG ulRow, ULONG ulFirstCol, PCH pchBuffer, ULONG cchBuffer)
{
    if (cchBuffer == 0)
        return 0;
    const LogStore& store = *log;
    ULONG cch = 0;
    if (store.apszLines && ulRow < store.ulLines && ulFirstCol < store.ulWidth) {
        PCSZ pszLine = store.LineOfRow(ulRow);
        const ULONG cchLine = LineLength(pszLine, store.ulWidth);
        if (cchLine > ulFirstCol) {
            cch = std::min(cchLine - ulFirstCol, cchBuffer - 1);
            std::memcpy(pchBuffer, pszLine + ulFirstCol, cch);
        }
    }
    pchBuffer[cch] = 0;
    return cch;
}

int64_t QueryLogTimeLocked(const LogAccess& log, ULONG ulRow)
{
    const LogStore& store = *log;
    if (!store.apszLines || ulRow >= store.ulLines)
        return -1;
    const ULONG ulSlot = store.SlotOfRow(ulRow);
    return store.apszLines[ulSlot][0] != 0 ? store.allTimes[ulSlot] : -1;
}

void StampTypedLine(PAPPDATA pAppData, ULONG cchLine)
{
    const int64_t llNow = LogClockNow();
    const LogAccess log = LockLog();
    LogStore& store = *log;
    if (!store.apszLines)
        return;
    // The line's characters end at the cursor; those before its column lie in the rows above.
    ULONG cRowsAbove = 0;
    if (cchLine > store.ulCurCol)
        cRowsAbove = (cchLine - store.ulCurCol + store.ulWidth - 1) / store.ulWidth;
    cRowsAbove = std::min(cRowsAbove, store.ulCurRow);
    const ULONG ulFirst = store.ulCurRow - cRowsAbove;
    for (ULONG ulRow = ulFirst; ulRow <= store.ulCurRow; ++ulRow) {
        const ULONG ulSlot = store.SlotOfRow(ulRow);
        if (store.apszLines[ulSlot][0] != 0)
            store.allTimes[ulSlot] = llNow;
    }
    WinPostMsg(pAppData->hwndClient, UM_DRAWLINES, MPFROMLONG(ulFirst), MPFROMLONG(store.ulCurRow));
}

LogCursor QueryLogCursor()
{
    const LogAccess log = LockLog();
    return { log->ulCurRow, log->ulCurCol };
}

void ClearLog(HWND hwndView)
{
    const auto* pScrollData = static_cast<PSCROLLDATA>(WinQueryWindowPtr(hwndView, QWL_USER));
    if (!pScrollData || !pScrollData->pAppData)
        return;
    {
        const LogAccess log = LockLog();
        // Every row is emptied, so the ring's order does not matter here.
        if (log->apszLines) {
            for (ULONG i = 0; i < log->ulLines; ++i)
                log->apszLines[i][0] = 0;
        }
        log->ulCurRow = 0;
        log->ulCurCol = 0;
    }
    WinInvalidateRect(hwndView, nullptr, FALSE);
}
