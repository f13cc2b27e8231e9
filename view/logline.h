// The text of one line of the log store: the bytes before its first 0, at most cchMax of them.
#pragma once

#include "platform/os2def.h"

#include <cstring>

inline ULONG LineLength(PCSZ pszLine, ULONG cchMax)
{
    const void* pvEnd = std::memchr(pszLine, 0, cchMax);
    return pvEnd ? ULONG(static_cast<PCSZ>(pvEnd) - pszLine) : cchMax;
}
