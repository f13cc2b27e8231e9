#include "profile/profile.h"

#include "base/report.h"
#include "platform/prf/prf.h"
#include "profile/profileextras.h"
#include "profile/profilepath.h"
#include "ui/cmdkeys.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr PCSZ KEY_DEVICE = "Device";
constexpr PCSZ KEY_INITSTRING = "Initstring";
constexpr PCSZ KEY_LINESPEED = "LineSpeed";
constexpr PCSZ KEY_LINECONTROL = "LineControl";
constexpr PCSZ KEY_DCBPARAMETERS = "DcbParameters";
constexpr PCSZ KEY_PRESENTATIONPARAMETERS = "PresentationParameters";

constexpr PCSZ DEFAULT_DEVICE = "COM2";
constexpr PCSZ DEFAULT_INITSTRING = "XZzA1";
constexpr PCSZ DEFAULT_FONT = "10.System Monospaced";

constexpr ULONG RC_NO_PROFILE = 2;

constexpr LINESPEED DEFAULT_LINESPEED = { 19200, 0 };
constexpr LINECONTROL DEFAULT_LINECONTROL = { 8, 0, 2, 0 };
constexpr DCBPARAMETERS DEFAULT_DCBPARAMETERS = { 1, 0, 1, 8, 16 };
constexpr PRESENTATIONPARAMETERS DEFAULT_PRESENTATIONPARAMETERS = { 1, 0, 500, 100 };

// The key's value, whole however long, or the default when the key is missing; an empty stored
// value stays empty.
void QueryString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PSZ& pszField)
{
    ULONG cbStored = 0;
    if (PrfQueryProfileSize(hini, pszApp, pszKey, &cbStored) != TRUE)
        cbStored = 0;
    // One more than the stored size: a block read as text may lack its NUL.
    std::string value(std::max<size_t>(cbStored + 1, std::strlen(pszDefault) + 1), '\0');
    PrfQueryProfileString(hini, pszApp, pszKey, pszDefault, value.data(), ULONG(value.size()));
    FreeString(pszField);
    pszField = CopyString(value.c_str());
}

// A block is taken only when it is stored with exactly its own size; anything else leaves no
// trace of the stored bytes.
template <class Block>
void QueryBlock(HINI hini, PCSZ pszApp, PCSZ pszKey, Block& block, const Block& blockDefault)
{
    ULONG cb = sizeof block;
    if (PrfQueryProfileData(hini, pszApp, pszKey, &block, &cb) != TRUE || cb != sizeof block)
        block = blockDefault;
}

template <class Block> void WriteBlock(HINI hini, PCSZ pszApp, PCSZ pszKey, const Block& block)
{
    PrfWriteProfileData(hini, pszApp, pszKey, &block, sizeof block);
}

// Opens the profile, or reports pszProblem with the file name and returns 0. A name too long
// for the buffer is reported whole rather than cut, which would name some other file.
HINI OpenProfile(PAPPDATA pAppData, PCSZ pszProblem, char (&szPath)[CCHPROFILEPATH])
{
    std::string strName;
    if (!BuildProfilePath(pAppData, szPath, sizeof szPath, &strName)) {
        ReportError(pszProblem, strName.c_str());
        return 0;
    }
    const HINI hini = PrfOpenProfile(pAppData->hab, szPath);
    if (hini == 0)
        ReportError(pszProblem, szPath);
    return hini;
}

} // namespace

ULONG LoadProfile(PAPPDATA pAppData)
{
    char szPath[CCHPROFILEPATH];
    const HINI hini = OpenProfile(pAppData, "Problem accessing Ini-file '%s'\n", szPath);
    if (hini == 0)
        return RC_NO_PROFILE;

    PCSZ pszApp = pAppData->pszAppName;
    QueryString(hini, pszApp, KEY_DEVICE, DEFAULT_DEVICE, pAppData->pszDevice);
    QueryString(hini, pszApp, KEY_INITSTRING, DEFAULT_INITSTRING, pAppData->pszInitString);
    QueryBlock(hini, pszApp, KEY_LINESPEED, pAppData->LineSpeed, DEFAULT_LINESPEED);
    QueryBlock(hini, pszApp, KEY_LINECONTROL, pAppData->LineControl, DEFAULT_LINECONTROL);
    QueryBlock(hini, pszApp, KEY_DCBPARAMETERS, pAppData->DcbParameters, DEFAULT_DCBPARAMETERS);
    QueryBlock(hini, pszApp, KEY_PRESENTATIONPARAMETERS, pAppData->PresentationParameters,
        DEFAULT_PRESENTATIONPARAMETERS);
    QueryString(hini, pszApp, KEY_FONT, DEFAULT_FONT, pAppData->pszFont);
    QueryProfileExtras(hini, pAppData);
    QueryCommandKeys(hini, pszApp);

    // Nothing was changed, so closing writes nothing and cannot lose anything.
    PrfCloseProfile(hini);
    return 0;
}

ULONG SaveProfile(PAPPDATA pAppData)
{
    char szPath[CCHPROFILEPATH];
    const HINI hini = OpenProfile(pAppData, "Problem writing Ini-file '%s'\n", szPath);
    if (hini == 0)
        return RC_NO_PROFILE;

    PCSZ pszApp = pAppData->pszAppName;
    if (pAppData->pszDevice != nullptr)
        PrfWriteProfileString(hini, pszApp, KEY_DEVICE, pAppData->pszDevice);
    if (pAppData->pszInitString != nullptr)
        PrfWriteProfileString(hini, pszApp, KEY_INITSTRING, pAppData->pszInitString);
    WriteBlock(hini, pszApp, KEY_LINESPEED, pAppData->LineSpeed);
    WriteBlock(hini, pszApp, KEY_LINECONTROL, pAppData->LineControl);
    WriteBlock(hini, pszApp, KEY_DCBPARAMETERS, pAppData->DcbParameters);
    WriteBlock(hini, pszApp, KEY_PRESENTATIONPARAMETERS, pAppData->PresentationParameters);
    if (pAppData->pszFont != nullptr)
        PrfWriteProfileString(hini, pszApp, KEY_FONT, pAppData->pszFont);
    WriteProfileExtras(hini, pAppData);

    // The values reach the file only here; a failed write-back would otherwise pass as saved.
    if (PrfCloseProfile(hini) != TRUE) {
        ReportError("Problem writing Ini-file '%s'\n", szPath);
        return RC_NO_PROFILE;
    }
    return 0;
}

ULONG SaveProfileString(PAPPDATA pAppData, PCSZ pszKey, PCSZ pszValue)
{
    char szPath[CCHPROFILEPATH];
    const HINI hini = OpenProfile(pAppData, "Problem writing Ini-file '%s'\n", szPath);
    if (hini == 0)
        return RC_NO_PROFILE;
    PrfWriteProfileString(hini, pAppData->pszAppName, pszKey, pszValue);
    if (PrfCloseProfile(hini) != TRUE) {
        ReportError("Problem writing Ini-file '%s'\n", szPath);
        return RC_NO_PROFILE;
    }
    return 0;
}
