// Save Log As...: written beside the chosen name and renamed into place, so that a failed write
// never leaves half a file.
#include "ui/savelog.h"

#include "base/report.h"
#include "platform/dos/dosdevice.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/pm/pmfiledlg.h"
#include "platform/pm/pmwin.h"
#include "ui/filefolder.h"
#include "view/logtext.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr PCSZ FILE_TYPES[] = { "Text files (*.txt *.log)", "All files (*)", nullptr };
constexpr CHAR PART_SUFFIX[] = ".part";
constexpr int TEMP_TRIES = 100;

// Creates a new file beside pszPath under a name of its own ("NAME.1a2b3c4d.part"). The create
// is exclusive: a name that is taken, by a file of the user's or by a symbolic link, is never
// opened, and another name is tried.
APIRET CreateTemp(PCSZ pszPath, HFILE& hf, std::string& strTemp)
{
    static std::minstd_rand s_random { std::random_device {}() };
    APIRET rc = ERROR_OPEN_FAILED;
    for (int iTry = 0; iTry < TEMP_TRIES && rc == ERROR_OPEN_FAILED; ++iTry) {
        char achTag[16];
        std::snprintf(achTag, sizeof achTag, ".%08lx", static_cast<unsigned long>(s_random()));
        strTemp = std::string(pszPath) + achTag + PART_SUFFIX;
        ULONG ulAction = 0;
        // A name that exists fails with ERROR_OPEN_FAILED.
        rc = DosOpen(strTemp.c_str(), &hf, &ulAction, 0, FILE_NORMAL,
            OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
            OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
    }
    return rc;
}

// Whether pszPath's folder exists (as a folder).
bool FolderExists(PCSZ pszPath)
{
    const char* pszSlash = std::strrchr(pszPath, '/');
    const std::string strDot
        = pszSlash ? std::string(pszPath, size_t(pszSlash - pszPath + 1)) + "." : ".";
    HFILE hf = 0;
    ULONG ulAction = 0;
    if (DosOpen(strDot.c_str(), &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
            OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr)
        != NO_ERROR)
        return false;
    DosClose(hf);
    return true;
}

// Why no new file could be made in pszPath's folder: a folder that is there but takes no file
// (its permissions, a read-only or a virtual file system) is not one that does not exist.
std::string CreateErrorText(PCSZ pszPath, APIRET rc)
{
    switch (rc) {
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        if (FolderExists(pszPath))
            return "The folder cannot be written to";
        break;
    default:
        break;
    }
    return FileErrorText(rc);
}

// A write that reports success but stores fewer bytes than asked counts as ERROR_WRITE_FAULT, so a
// shortened file is never renamed into place.
APIRET WriteAll(HFILE hf, const std::string& str)
{
    ULONG cbWritten = 0;
    const APIRET rc = DosWrite(hf, str.data(), ULONG(str.size()), &cbWritten);
    return rc != NO_ERROR ? rc : cbWritten != str.size() ? ERROR_WRITE_FAULT : NO_ERROR;
}

} // namespace

std::string FileErrorText(APIRET rc)
{
    switch (rc) {
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_OPEN_FAILED:
        return "The folder does not exist";
    case ERROR_DISK_FULL:
        return "The disk is full";
    case ERROR_FILENAME_EXCED_RANGE:
        return "The name is too long";
    case ERROR_TIMEOUT:
        return "Its reader took nothing for too long";
    default:
        return "Error " + std::to_string(rc);
    }
}

void SaveLogAs(PAPPDATA pAppData)
{
    FILEDLG fild {};
    fild.cbSize = sizeof fild;
    fild.fl = FDS_SAVEAS_DIALOG;
    fild.pszTitle = "Save Log As";
    fild.papszITypeList = FILE_TYPES;
    if (!ChooseFile(pAppData->hwndClient, fild, "pelmar.log"))
        return;
    SaveLogTo(pAppData, fild.szFullFile);
}

APIRET SaveLogTo(PAPPDATA pAppData, PCSZ pszPath)
{
    std::string strText = LogText(pAppData, LOGPOS { 0, 0 }, LogEnd(pAppData));
    if (!strText.empty())
        strText += '\n';
    std::string strPart;
    HFILE hf = 0;
    APIRET rc = CreateTemp(pszPath, hf, strPart);
    if (rc != NO_ERROR) {
        ReportError(
            "Could not save the log to '%s'\n%s", pszPath, CreateErrorText(pszPath, rc).c_str());
        return rc;
    }
    rc = WriteAll(hf, strText);
    if (rc == NO_ERROR)
        rc = DosResetBuffer(hf);
    DosClose(hf);
    if (rc == NO_ERROR)
        rc = DosMove(strPart.c_str(), pszPath);
    if (rc != NO_ERROR) {
        DosDelete(strPart.c_str());
        ReportError("Could not save the log to '%s'\n%s", pszPath, FileErrorText(rc).c_str());
    }
    return rc;
}
