// Inside the log: the store of lines and the write cursor, reachable only with the log lock held.
// Everyone outside the store's own files holds a LogAccess at most, and reads rows through
// QueryLogText; the fields are there for the store's files and for tests that check the store.
#pragma once

#include "platform/os2def.h"

#include <cstdint>
#include <cstring>
#include <mutex>

// A value that can be reached only through an Access, which holds the value's mutex for as long
// as it lives. Non-recursive: a thread that holds an Access must not ask for another.
template <typename T> class Locked {
public:
    class Access {
    public:
        explicit Access(Locked& locked)
            : m_lock(locked.m_mutex)
            , m_pValue(&locked.m_value)
        {
        }
        T* operator->() const { return m_pValue; }
        T& operator*() const { return *m_pValue; }

    private:
        std::unique_lock<std::mutex> m_lock;
        T* m_pValue;
    };

    // Takes the lock, waiting while another thread holds it. Any thread.
    Access lock() { return Access(*this); }

private:
    std::mutex m_mutex;
    T m_value {};
};

// The lines as a ring of ulLines buffers of ulWidth + 1 bytes, not in row order: dropping the
// oldest row moves ulTopSlot instead of every pointer, so a dropped line costs the same in any
// size of log. The geometry is the store's own copy of the settings' ulLines and ulWidth, so
// that the reader thread never reads the settings.
struct LogStore {
    PSZ* apszLines; // null before the store is created and after it is released
    ULONG ulLines;
    ULONG ulWidth;
    ULONG ulCurRow; // row being written, below ulLines
    ULONG ulCurCol; // column of the next character, below ulWidth
    ULONG ulTopSlot; // the slot of row 0; row r lives in slot (ulTopSlot + r) mod ulLines
    // Per slot: when the row's first character came, in milliseconds since 1970 UTC. Only a row
    // that holds text has one; the first character written into an empty row sets it.
    int64_t* allTimes;

    // The slot of row ulRow; ulRow < ulLines.
    ULONG SlotOfRow(ULONG ulRow) const
    {
        const ULONG ulSlot = ulTopSlot + ulRow;
        return ulSlot < ulLines ? ulSlot : ulSlot - ulLines;
    }

    // The buffer of row ulRow; ulRow < ulLines.
    PSZ LineOfRow(ULONG ulRow) const { return apszLines[SlotOfRow(ulRow)]; }
};

using LogAccess = Locked<LogStore>::Access;

// The text of one line: the bytes before its first 0, at most cchMax of them.
inline ULONG LineLength(PCSZ pszLine, ULONG cchMax)
{
    const void* pvEnd = std::memchr(pszLine, 0, cchMax);
    return pvEnd ? ULONG(static_cast<PCSZ>(pvEnd) - pszLine) : cchMax;
}
