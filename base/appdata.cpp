/*
 * Duplicates strings with new[] and releases them with the matching delete[].
 */
#include "base/appdata.h"

#include <cstring>

PSZ CopyString(PCSZ psz)
{
    const size_t cb = std::strlen(psz) + 1;
    PSZ pszCopy = new char[cb];
    std::memcpy(pszCopy, psz, cb);
    return pszCopy;
}

void FreeString(PSZ psz)
{
    // A null pointer is a no-op.
    delete[] psz;
}
