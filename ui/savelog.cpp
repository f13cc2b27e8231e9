// Save Log As...: written beside the chosen name and renamed into place, so that a failed write
// never leaves half a file.
#include "ui/savelog.h"

#include "app/report.h"
#include "platform/dos/dosdevice.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/pm/pmfiledlg.h"
#include "platform/pm/pmwin.h"
#include "view/logtext.h"

#include <cstring>

namespace {

constexpr PCSZ FILE_TYPES[] = { "Text files (*.txt *.log)", "All files (*)", nullptr };
constexpr CHAR PART_SUFFIX[] = ".part";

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
    std::strcpy(fild.szFullFile, "pelmar.log");
    if (!WinFileDlg(HWND_DESKTOP, pAppData->hwndClient, &fild) || fild.lReturn != DID_OK)
        return;
    SaveLogTo(pAppData, fild.szFullFile);
}

APIRET SaveLogTo(PAPPDATA pAppData, PCSZ pszPath)
{
    std::string strText = LogText(pAppData, LOGPOS { 0, 0 }, LogEnd(pAppData));
    if (!strText.empty())
        strText += '\n';
    const std::string strPart = std::string(pszPath) + PART_SUFFIX;
    HFILE hf = 0;
    ULONG ulAction = 0;
    APIRET rc = DosOpen(strPart.c_str(), &hf, &ulAction, 0, FILE_NORMAL,
        OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
    if (rc == NO_ERROR) {
        rc = WriteAll(hf, strText);
        if (rc == NO_ERROR)
            rc = DosResetBuffer(hf);
        DosClose(hf);
        if (rc == NO_ERROR)
            rc = DosMove(strPart.c_str(), pszPath);
        if (rc != NO_ERROR)
            DosDelete(strPart.c_str());
    }
    if (rc != NO_ERROR)
        ReportError("Could not save the log to '%s'\n%s", pszPath, FileErrorText(rc).c_str());
    return rc;
}
