// The recording's side in the user interface.
#include "ui/record.h"

#include "base/report.h"
#include "platform/dos/dosdevice.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/pm/pmfiledlg.h"
#include "platform/pm/pmtimer.h"
#include "platform/pm/pmwin.h"
#include "ui/filefolder.h"
#include "ui/savelog.h"
#include "ui/statusline.h"
#include "view/recorder.h"

#include <cstring>
#include <string>

namespace {

constexpr ULONG FLUSH_INTERVAL = 500; // milliseconds: so a crash loses less than a second
// The file type chosen in the dialog says whether lines carry time stamps.
constexpr PCSZ FILE_TYPES[]
    = { "Recording (*.log *.txt)", "Recording with time stamps (*.log *.txt)", nullptr };
// Index into FILE_TYPES, counted from zero; it must follow any reordering of that list.
constexpr ULONG TYPE_TIME_STAMPS = 1;

// Doubles as the running flag: Recording() is true exactly while this is not empty.
std::string g_strPath; // of the running recording

// Whether the regular file at pszPath ends in the middle of a line: a recording appended to it
// starts on a new line, or the first line would run on from its last one.
bool EndsMidLine(PCSZ pszPath)
{
    HFILE hf = 0;
    ULONG ulAction = 0;
    if (DosOpen(pszPath, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
            OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr)
        != NO_ERROR)
        return false;
    CHAR chLast = '\n';
    ULONG cbRead = 0;
    if (DosSetFilePtr(hf, -1, FILE_END, nullptr) == NO_ERROR)
        DosRead(hf, &chLast, 1, &cbRead);
    DosClose(hf);
    return cbRead == 1 && chLast != '\n';
}

void Stop(PAPPDATA pAppData, APIRET rcWhy)
{
    WinStopTimer(pAppData->hab, pAppData->hwndClient, ID_RECORD_FLUSH);
    const APIRET rc = StopRecorder();
    const std::string strPath = g_strPath;
    g_strPath.clear();
    ShowRecordingInStatusLine(g_strPath);
    if (rcWhy == NO_ERROR)
        rcWhy = rc;
    if (rcWhy != NO_ERROR)
        ReportError("Recording to '%s' stopped\n%s", strPath.c_str(), FileErrorText(rcWhy).c_str());
}

} // namespace

void RecordToFile(PAPPDATA pAppData)
{
    FILEDLG fild {};
    fild.cbSize = sizeof fild;
    fild.fl = FDS_SAVEAS_DIALOG | FDS_NOOVERWRITEPROMPT;
    fild.pszTitle = "Record to File";
    fild.papszITypeList = FILE_TYPES;
    if (!ChooseFile(pAppData->hwndClient, fild, "pelmar-recording.log"))
        return;
    RecordTo(pAppData, fild.szFullFile, fild.ulIType == TYPE_TIME_STAMPS);
}

APIRET RecordTo(PAPPDATA pAppData, PCSZ pszPath, bool fTimeStamps)
{
    if (Recording())
        Stop(pAppData, NO_ERROR);
    HFILE hf = 0;
    ULONG ulAction = 0;
    APIRET rc = DosOpen(pszPath, &hf, &ulAction, 0, FILE_NORMAL,
        OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
    if (rc == NO_ERROR) {
        // A device (/dev/null) has no end to go to.
        rc = DosSetFilePtr(hf, 0, FILE_END, nullptr);
        if (rc == NO_ERROR && EndsMidLine(pszPath)) {
            ULONG cbWritten = 0;
            rc = DosWrite(hf, "\n", 1, &cbWritten);
        }
        if (rc == ERROR_SEEK_ON_DEVICE)
            rc = NO_ERROR;
        if (rc != NO_ERROR)
            DosClose(hf);
    }
    if (rc != NO_ERROR) {
        ReportError("Could not record to '%s'\n%s", pszPath, FileErrorText(rc).c_str());
        return rc;
    }
    g_strPath = pszPath;
    StartRecorder(hf, fTimeStamps, pAppData->PresentationParameters.ulWidth, pAppData->hwndClient);
    WinStartTimer(pAppData->hab, pAppData->hwndClient, ID_RECORD_FLUSH, FLUSH_INTERVAL);
    ShowRecordingInStatusLine(g_strPath);
    return NO_ERROR;
}

bool Recording()
{
    return !g_strPath.empty();
}

void StopRecordingByUser(PAPPDATA pAppData)
{
    if (Recording())
        Stop(pAppData, NO_ERROR);
}

// Does nothing without a recording, which covers a tick still queued when the timer was stopped. A
// vanished file is checked before flushing, so it is reported as ERROR_PATH_NOT_FOUND whatever a
// flush would return.
void RecordTick(PAPPDATA pAppData)
{
    if (!Recording())
        return;
    if (RecorderFileGone()) {
        Stop(pAppData, ERROR_PATH_NOT_FOUND);
        return;
    }
    const APIRET rc = FlushRecorder();
    if (rc != NO_ERROR)
        Stop(pAppData, rc);
}

// A failure that arrives after the recording has stopped is dropped, so one recording is not
// reported as stopped twice.
void RecordFailed(PAPPDATA pAppData, APIRET rc)
{
    if (Recording())
        Stop(pAppData, rc);
}
