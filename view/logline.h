// Inside the log store: where a row lives in the ring of line pointers, and the text of a line.
// Only the store's own files include this; everyone else reads rows through QueryLogText.
#pragma once

#include "app/appdata.h"

#include <cstring>

// The slot of apszLines that holds row 0. Row r lives in slot (ulTopSlot + r) mod ulLines, so
// that dropping the oldest row moves this index instead of every pointer. Read or write it only
// while holding LogMutex().
extern ULONG ulTopSlot;

// The slot of row ulRow of a store of ulLines rows; ulRow < ulLines.
inline ULONG SlotOfRow(ULONG ulRow, ULONG ulLines)
{
    const ULONG ulSlot = ulTopSlot + ulRow;
    return ulSlot < ulLines ? ulSlot : ulSlot - ulLines;
}

// The buffer of row ulRow; ulRow < ulLines.
inline PSZ LineOfRow(const AppData* pAppData, ULONG ulRow)
{
    return pAppData->apszLines[SlotOfRow(ulRow, pAppData->PresentationParameters.ulLines)];
}

// The text of one line: the bytes before its first 0, at most cchMax of them.
inline ULONG LineLength(PCSZ pszLine, ULONG cchMax)
{
    const void* pvEnd = std::memchr(pszLine, 0, cchMax);
    return pvEnd ? ULONG(static_cast<PCSZ>(pvEnd) - pszLine) : cchMax;
}
