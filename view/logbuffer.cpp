// The log's store and cursor, and the interpretation of incoming text into it.
#include "view/logbuffer.h"

#include "view/logline.h"
#include "view/scrolldata.h"

#include "platform/pm/pmwin.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

ULONG ulCurRow = 0;
ULONG ulCurCol = 0;
ULONG ulTopSlot = 0;

LogLock& LogMutex()
{
    static LogLock lock;
    return lock;
}

namespace {

// The rotation proper; the caller holds the lock. The oldest row's slot becomes the newest
// row's once the top has moved past it.
void RotateLines(PAPPDATA pAppData)
{
    const ULONG ulLines = pAppData->PresentationParameters.ulLines;
    // Byte ulWidth is 0 in every line already.
    std::memset(pAppData->apszLines[ulTopSlot], 0, pAppData->PresentationParameters.ulWidth);
    ulTopSlot = ulTopSlot + 1 < ulLines ? ulTopSlot + 1 : 0;
}

} // namespace

void AppendText(PAPPDATA pAppData, const void* pb, ULONG cb)
{
    std::lock_guard lock(LogMutex());
    if (!pAppData->apszLines)
        return;
    // The geometry changes only under the lock, so it holds for the whole block.
    const ULONG ulLines = pAppData->PresentationParameters.ulLines;
    const ULONG ulWidth = pAppData->PresentationParameters.ulWidth;
    const ULONG ulEntryRow = ulCurRow;
    ULONG cDropped = 0;
    ULONG ulRow = ulCurRow;
    ULONG ulCol = ulCurCol;
    PSZ pszLine = LineOfRow(pAppData, ulRow);

    const auto lineBreak = [&] {
        ulCol = 0;
        if (++ulRow == ulLines) {
            RotateLines(pAppData);
            ++cDropped;
            ulRow = ulLines - 1;
        }
        pszLine = LineOfRow(pAppData, ulRow);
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
            pszLine[ulCol] = char(b);
            pszLine[++ulCol] = 0;
            if (ulCol == ulWidth)
                lineBreak();
            break;
        }
    }
    ulCurRow = ulRow;
    ulCurCol = ulCol;

    if (cDropped > 0)
        WinPostMsg(pAppData->hwndClient, UM_SCROLLUP, MPFROMLONG(cDropped), MPVOID);
    const int64_t llFirst = std::max<int64_t>(int64_t(ulEntryRow) - cDropped, INT32_MIN);
    WinPostMsg(
        pAppData->hwndClient, UM_DRAWLINES, MPFROMLONG(ULONG(LONG(llFirst))), MPFROMLONG(ulRow));
}

void RotateLog(PAPPDATA pAppData)
{
    std::lock_guard lock(LogMutex());
    RotateLines(pAppData);
}

ULONG QueryLogText(PAPPDATA pAppData, ULONG ulRow, ULONG ulFirstCol, PCH pchBuffer, ULONG cchBuffer)
{
    if (cchBuffer == 0)
        return 0;
    ULONG cch = 0;
    {
        std::lock_guard lock(LogMutex());
        const ULONG ulWidth = pAppData->PresentationParameters.ulWidth;
        if (pAppData->apszLines && ulRow < pAppData->PresentationParameters.ulLines
            && ulFirstCol < ulWidth) {
            PCSZ pszLine = LineOfRow(pAppData, ulRow);
            const ULONG cchLine = LineLength(pszLine, ulWidth);
            if (cchLine > ulFirstCol) {
                cch = std::min(cchLine - ulFirstCol, cchBuffer - 1);
                std::memcpy(pchBuffer, pszLine + ulFirstCol, cch);
            }
        }
    }
    pchBuffer[cch] = 0;
    return cch;
}

void ClearLog(HWND hwndView)
{
    const auto* pScrollData = static_cast<PSCROLLDATA>(WinQueryWindowPtr(hwndView, QWL_USER));
    if (!pScrollData || !pScrollData->pAppData)
        return;
    PAPPDATA pAppData = pScrollData->pAppData;
    {
        std::lock_guard lock(LogMutex());
        // Every row is emptied, so the ring's order does not matter here.
        if (pAppData->apszLines) {
            for (ULONG i = 0; i < pAppData->PresentationParameters.ulLines; ++i)
                pAppData->apszLines[i][0] = 0;
        }
        ulCurRow = 0;
        ulCurCol = 0;
    }
    WinInvalidateRect(hwndView, nullptr, FALSE);
}
