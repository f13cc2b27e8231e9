// Creating, replacing and releasing the log's line store.
#include "view/logbuffer.h"

#include "base/report.h"

#include "platform/pm/pmwin.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr PCSZ NO_MEMORY_MESSAGE = "Not enough memory for a log of %lu lines of %lu characters";

void FreeLines(PSZ* apsz, ULONG ulLines)
{
    for (ULONG i = 0; i < ulLines; ++i)
        delete[] apsz[i];
    delete[] apsz;
}

// A zero-filled array of ulLines zero-filled lines of ulWidth + 1 bytes, or nullptr with
// nothing left allocated.
PSZ* AllocateLines(ULONG ulLines, ULONG ulWidth)
{
    PSZ* apsz = nullptr;
    ULONG i = 0;
    try {
        apsz = new PSZ[ulLines]();
        for (; i < ulLines; ++i)
            apsz[i] = new char[ulWidth + 1]();
    } catch (const std::bad_alloc&) {
        if (apsz)
            FreeLines(apsz, i);
        return nullptr;
    }
    return apsz;
}

// The rows' time stamps, zeroed, or nullptr.
int64_t* AllocateTimes(ULONG ulLines)
{
    try {
        return new int64_t[ulLines]();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ULONG ClampLines(ULONG ulLines)
{
    return std::clamp(ulLines, LOG_LINES_MIN, LOG_LINES_MAX);
}

ULONG ClampWidth(ULONG ulWidth)
{
    return std::clamp(ulWidth, LOG_WIDTH_MIN, LOG_WIDTH_MAX);
}

} // namespace

void CreateLogStore(PAPPDATA pAppData)
{
    // A profile may hold any geometry, and a store without lines or columns cannot take the
    // first character, so it gets the same limits as the command line and the settings dialog.
    PRESENTATIONPARAMETERS& pp = pAppData->PresentationParameters;
    pp.ulLines = ClampLines(pp.ulLines);
    pp.ulWidth = ClampWidth(pp.ulWidth);
    PSZ* apsz = AllocateLines(pp.ulLines, pp.ulWidth);
    int64_t* allTimes = apsz ? AllocateTimes(pp.ulLines) : nullptr;
    if (!allTimes) {
        if (apsz)
            FreeLines(apsz, pp.ulLines);
        ReportError(NO_MEMORY_MESSAGE, pp.ulLines, pp.ulWidth);
        pp.ulLines = LOG_LINES_MIN;
        pp.ulWidth = LOG_WIDTH_MIN;
        // Without room for even this the process cannot go on; the exception ends it.
        apsz = AllocateLines(pp.ulLines, pp.ulWidth);
        allTimes = apsz ? AllocateTimes(pp.ulLines) : nullptr;
        if (!allTimes)
            throw std::bad_alloc();
    }
    const LogAccess log = LockLog();
    *log = LogStore { apsz, pp.ulLines, pp.ulWidth, 0, 0, 0, allTimes };
}

void ReleaseLogStore(PAPPDATA)
{
    LogStore store {};
    {
        const LogAccess log = LockLog();
        store = *log;
        *log = LogStore {};
    }
    if (store.apszLines)
        FreeLines(store.apszLines, store.ulLines);
    delete[] store.allTimes;
}

void ResizeLog(PAPPDATA pAppData, ULONG ulLines, ULONG ulWidth)
{
    ulLines = ClampLines(ulLines);
    ulWidth = ClampWidth(ulWidth);
    // Everything is allocated before the old store is touched, so that a failure leaves the
    // log as it was; and outside the lock, so that the reader is not held up meanwhile.
    PSZ* apszNew = AllocateLines(ulLines, ulWidth);
    int64_t* allTimesNew = apszNew ? AllocateTimes(ulLines) : nullptr;
    if (!allTimesNew) {
        if (apszNew)
            FreeLines(apszNew, ulLines);
        ReportError(NO_MEMORY_MESSAGE, ulLines, ulWidth);
        return;
    }

    LogStore old {};
    {
        const LogAccess log = LockLog();
        old = *log;
        // The lines written so far: the rows above the cursor, and the cursor's row when it
        // holds text. The newest of them are kept, and output goes on at the start of the empty
        // row after them, so a shrink drops the oldest lines and a growth none.
        ULONG cWritten = 0;
        if (old.apszLines) {
            cWritten = old.ulCurRow;
            if (LineLength(old.LineOfRow(old.ulCurRow), old.ulWidth) > 0)
                ++cWritten;
        }
        const ULONG cKept = std::min(cWritten, ulLines - 1);
        const ULONG ulFirstKept = cWritten - cKept;
        for (ULONG i = 0; i < cKept; ++i) {
            // Only the text counts; bytes after its 0 are stale and are not carried over.
            const ULONG ulSlotOld = old.SlotOfRow(ulFirstKept + i);
            PCSZ pszOld = old.apszLines[ulSlotOld];
            std::memcpy(apszNew[i], pszOld, LineLength(pszOld, std::min(old.ulWidth, ulWidth)));
            allTimesNew[i] = old.allTimes[ulSlotOld];
        }
        // The new store holds its rows in order.
        *log = LogStore { apszNew, ulLines, ulWidth, cKept, 0, 0, allTimesNew };
        // With the store, so that both tell the same geometry to whoever holds the lock.
        pAppData->PresentationParameters.ulLines = ulLines;
        pAppData->PresentationParameters.ulWidth = ulWidth;
    }
    if (old.apszLines)
        FreeLines(old.apszLines, old.ulLines);
    delete[] old.allTimes;
    // After the lock: the view reads rows and the cursor to settle its position.
    WinSendMsg(pAppData->hwndClient, UM_RESIZED, MPVOID, MPVOID);
}
