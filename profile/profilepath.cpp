#include "profile/profilepath.h"

#include "platform/dos/dospath.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr ULONG CCHSEARCHRESULT = 260;

// The PATH search gives up on any failure but these, which only say "not in this directory".
bool MovesOn(APIRET rc)
{
    return rc == ERROR_PATH_NOT_FOUND || rc == ERROR_NO_MORE_FILES
        || rc == ERROR_FILENAME_EXCED_RANGE || rc == ERROR_FILE_NOT_FOUND;
}

bool Exists(const std::string& strName)
{
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 found;
    ULONG cFound = 1;
    if (DosFindFirst(strName.c_str(), &hdir, 0, &found, sizeof found, &cFound, FIL_STANDARD)
        != NO_ERROR)
        return false;
    DosFindClose(hdir);
    return true;
}

// Looks a bare program name up in PATH. On Linux its directories are separated by ':', and a
// colon is never a drive. Empty elements are skipped: the current directory has been searched.
std::string SearchPathVariable(const std::string& strName)
{
    ULONG cbMaxPath = 0;
    if (DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_PATH_LENGTH, &cbMaxPath, sizeof cbMaxPath)
        != NO_ERROR)
        cbMaxPath = CCHSEARCHRESULT;
    PCSZ pszPath = nullptr;
    if (DosScanEnv("PATH", &pszPath) != NO_ERROR || pszPath == nullptr)
        return {};
    const std::string strPath = pszPath;
    size_t iStart = 0;
    while (iStart < strPath.size()) {
        const size_t iEnd = std::min(strPath.find(':', iStart), strPath.size());
        const std::string strDir = strPath.substr(iStart, iEnd - iStart);
        iStart = iEnd + 1;
        if (strDir.empty())
            continue;
        std::string strCandidate = strDir;
        if (strCandidate.back() != '/')
            strCandidate += '/';
        strCandidate += strName;
        if (strCandidate.size() >= cbMaxPath)
            continue; // names no file, as ERROR_FILENAME_EXCED_RANGE would say
        HDIR hdir = HDIR_CREATE;
        FILEFINDBUF3 found;
        ULONG cFound = 1;
        const APIRET rc = DosFindFirst(
            strCandidate.c_str(), &hdir, 0, &found, sizeof found, &cFound, FIL_STANDARD);
        if (rc == NO_ERROR) {
            DosFindClose(hdir);
            return strCandidate;
        }
        if (!MovesOn(rc))
            return {};
    }
    return {};
}

// The program file's name as far as it can be found; empty when it cannot.
std::string FindProgram(PCSZ pszProgram)
{
    std::string strName = pszProgram != nullptr ? pszProgram : "";
    // Linux names a program without a suffix, so nothing is appended to a name without a dot.
    if (strName.find('/') != std::string::npos)
        return strName;
    char szFound[CCHSEARCHRESULT];
    const APIRET rc = DosSearchPath(SEARCH_CUR_DIRECTORY, "", strName.c_str(),
        reinterpret_cast<PBYTE>(szFound), sizeof szFound);
    if (rc == NO_ERROR)
        return szFound;
    if (rc == ERROR_FILE_NOT_FOUND)
        return SearchPathVariable(strName);
    return {};
}

std::string StripTrailingSlashes(std::string strDir)
{
    while (strDir.size() > 1 && strDir.back() == '/')
        strDir.pop_back();
    return strDir;
}

// $XDG_CONFIG_HOME/<app>, else ~/.config/<app>, both created when missing; empty when neither
// variable gives an absolute directory. Relative values are ignored, as the XDG rules ask.
std::string UserConfigDirectory(PCSZ pszAppName)
{
    PCSZ psz = nullptr;
    std::string strBase;
    if (DosScanEnv("XDG_CONFIG_HOME", &psz) == NO_ERROR && psz != nullptr && psz[0] == '/') {
        strBase = StripTrailingSlashes(psz);
    } else if (DosScanEnv("HOME", &psz) == NO_ERROR && psz != nullptr && psz[0] == '/') {
        strBase = StripTrailingSlashes(psz);
        strBase += strBase == "/" ? ".config" : "/.config";
    } else {
        return {};
    }
    std::string strDir = strBase == "/" ? strBase : strBase + '/';
    for (const char* pch = pszAppName; *pch != '\0'; ++pch)
        strDir += (*pch >= 'A' && *pch <= 'Z') ? char(*pch - 'A' + 'a') : *pch;
    // Existing directories answer ERROR_ACCESS_DENIED; a real failure shows when the profile
    // is opened, with its name.
    DosCreateDir(strBase.c_str(), nullptr);
    DosCreateDir(strDir.c_str(), nullptr);
    return strDir + '/';
}

} // namespace

BOOL BuildProfilePath(PAPPDATA pAppData, PSZ pszBuffer, ULONG cbBuffer, std::string* pstrName)
{
    std::string strName = FindProgram(pAppData->pszProgram);
    const size_t iSlash = strName.rfind('/');
    strName.erase(iSlash == std::string::npos ? 0 : iSlash + 1);
    const std::string strFile = std::string(pAppData->pszAppName) + ".ini";

    // An installed program's directory is not the user's to write: the profile then lives in
    // the user's configuration directory, unless one already lies beside the program.
    const std::string strDir = strName.empty() ? "." : strName;
    if (!Exists(strName + strFile) && DosQueryPathWritable(strDir.c_str()) == ERROR_ACCESS_DENIED) {
        const std::string strConfig = UserConfigDirectory(pAppData->pszAppName);
        if (!strConfig.empty())
            strName = strConfig;
    }
    strName += strFile;

    if (pstrName != nullptr)
        *pstrName = strName;
    if (pszBuffer == nullptr || cbBuffer == 0)
        return FALSE;
    if (strName.size() >= cbBuffer) {
        pszBuffer[0] = '\0';
        return FALSE;
    }
    std::memcpy(pszBuffer, strName.c_str(), strName.size() + 1);
    return TRUE;
}
