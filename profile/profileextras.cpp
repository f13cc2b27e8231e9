// The program's own keys beside the seven settings.
#include "profile/profileextras.h"

#include "profile/profile.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// "0" is off; anything else stored, on.
ULONG QueryFlag(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault = "1")
{
    // The default passes through the same comparison, so a missing key gives 1 for "1" and 0 for
    // "0". An empty stored value counts as on.
    return QueryProfileText(hini, pszApp, pszKey, pszDefault) == "0" ? 0 : 1;
}

// A profile that never had the key and would get its default keeps the seven settings alone.
void WriteUnlessDefault(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszValue, PCSZ pszDefault)
{
    ULONG cb = 0;
    // A key already stored is written even with its default, since a stored "0" must give way when
    // the flag is back at "1".
    if (std::string_view(pszValue) != pszDefault
        || PrfQueryProfileSize(hini, pszApp, pszKey, &cb) == TRUE)
        PrfWriteProfileString(hini, pszApp, pszKey, pszValue);
}

} // namespace

std::string QueryProfileText(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault)
{
    ULONG cbStored = 0;
    if (PrfQueryProfileSize(hini, pszApp, pszKey, &cbStored) != TRUE)
        return pszDefault;
    // A string's size includes its NUL, but a block read as text may have none, hence the extra
    // byte: a block of 3 bytes gets a buffer of 4.
    std::string value(std::max<ULONG>(cbStored, 1) + 1, '\0');
    PrfQueryProfileString(hini, pszApp, pszKey, pszDefault, value.data(), ULONG(value.size()));
    // Cuts the spare bytes off at the first NUL, which is there because the copy ends with one.
    value.resize(value.find('\0'));
    return value;
}

void QueryProfileExtras(HINI hini, PAPPDATA pAppData)
{
    PCSZ pszApp = pAppData->pszAppName;
    pAppData->fStatusLine = QueryFlag(hini, pszApp, KEY_STATUSLINE);
    pAppData->fKeepHistory = QueryFlag(hini, pszApp, KEY_KEEPHISTORY);
    pAppData->fInitAfterBreak = QueryFlag(hini, pszApp, KEY_INITAFTERBREAK);
    pAppData->fTimeStamps = QueryFlag(hini, pszApp, KEY_TIMESTAMPS, "0");
    // The field owns its string, so the old one is released before a new copy takes its place.
    FreeString(pAppData->pszHistory);
    pAppData->pszHistory = CopyString(QueryProfileText(hini, pszApp, KEY_HISTORY, "").c_str());
    FreeString(pAppData->pszWindow);
    pAppData->pszWindow = CopyString(QueryProfileText(hini, pszApp, KEY_WINDOW, "").c_str());
}

void WriteProfileExtras(HINI hini, PAPPDATA pAppData)
{
    PCSZ pszApp = pAppData->pszAppName;
    WriteUnlessDefault(hini, pszApp, KEY_STATUSLINE, pAppData->fStatusLine ? "1" : "0", "1");
    WriteUnlessDefault(hini, pszApp, KEY_KEEPHISTORY, pAppData->fKeepHistory ? "1" : "0", "1");
    WriteUnlessDefault(hini, pszApp, KEY_TIMESTAMPS, pAppData->fTimeStamps ? "1" : "0", "0");
    // With recall off, the empty text replaces lines stored by an earlier save; where no such key
    // exists, none is added.
    PCSZ pszHistory = pAppData->fKeepHistory && pAppData->pszHistory ? pAppData->pszHistory : "";
    WriteUnlessDefault(hini, pszApp, KEY_HISTORY, pszHistory, "");
}
