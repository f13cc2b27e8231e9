// The file's sender: the file is read and checked whole, then its command lines go out through
// the command line's path (echoed, recorded, with LF after CR when set), one per prompt.
#include "ui/sendfile.h"

#include "base/report.h"
#include "platform/dos/dosdevice.h"
#include "platform/dos/doserror.h"
#include "platform/pm/pmfiledlg.h"
#include "platform/pm/pmwin.h"
#include "ui/cmdline.h"
#include "ui/filefolder.h"
#include "ui/pacing.h"
#include "ui/paste.h"
#include "ui/savelog.h"
#include "ui/statusline.h"
#include "view/logbuffer.h"
#include "view/recorder.h"

#include <string>
#include <vector>

namespace {

constexpr PCSZ FILE_TYPES[] = { "Command files (*.txt *.cmd)", "All files (*)", nullptr };
constexpr ULONG READ_CHUNK = 64 * 1024;

struct Sending {
    std::vector<std::string> lines; // code page 437, without line ends
    size_t iNext = 0; // the next line to send
    ULONG cWithout = 0; // lines given up on without a prompt
    PromptWait wait { ID_SENDFILE }; // for the prompt of the line sent last
};

bool g_fSending = false;
Sending g_sending;
bool g_fPosted = false;
int g_cTyping = 0; // lines of the file being typed
// Changes whenever a sending ends, so that a line whose failure box let another file begin
// knows that its own has gone.
ULONG g_ulGeneration = 0;

// Reads the whole regular file; a device or a pipe could wait without end, and a file larger
// than SENDFILE_MAX_BYTES is not one of commands. False with the box shown.
bool ReadFile(PCSZ pszPath, std::string* pstrText)
{
    HFILE hf = 0;
    ULONG ulAction = 0;
    APIRET rc = DosOpen(pszPath, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr);
    if (rc != NO_ERROR) {
        ReportError("Could not read '%s'\n%s", pszPath, FileErrorText(rc).c_str());
        return false;
    }
    ULONG ulType = 0;
    ULONG ulAttr = 0;
    rc = DosQueryHType(hf, &ulType, &ulAttr);
    if (rc == NO_ERROR && (ulType & ~HANDTYPE_NETWORK) != HANDTYPE_FILE) {
        DosClose(hf);
        ReportError("'%s' is not a file: nothing was sent", pszPath);
        return false;
    }
    pstrText->clear();
    ULONG cbRead = 0;
    do {
        const size_t cbHave = pstrText->size();
        pstrText->resize(cbHave + READ_CHUNK);
        rc = DosRead(hf, pstrText->data() + cbHave, READ_CHUNK, &cbRead);
        pstrText->resize(cbHave + (rc == NO_ERROR ? cbRead : 0));
    } while (rc == NO_ERROR && cbRead > 0 && pstrText->size() <= SENDFILE_MAX_BYTES);
    DosClose(hf);
    if (rc != NO_ERROR) {
        ReportError("Could not read '%s'\n%s", pszPath, FileErrorText(rc).c_str());
        return false;
    }
    if (pstrText->size() > SENDFILE_MAX_BYTES) {
        ReportError("'%s' is larger than %lu KiB, more than a file of commands: nothing was sent",
            pszPath, SENDFILE_MAX_BYTES / 1024);
        return false;
    }
    return true;
}

bool Blank(const std::string& strLine)
{
    return strLine.find_first_not_of(" \t") == std::string::npos;
}

// The file's command lines in their code page, each checked as the command line takes it. False
// with the box that names the first line that cannot go out.
bool CommandLines(PAPPDATA pAppData, const std::string& strText, std::vector<std::string>* plines)
{
    const ULONG cchMax = CommandCapacity(pAppData->PresentationParameters.fLfAfterCr);
    // An editor's byte order mark is not part of the first command.
    size_t i = strText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::string strBytes;
    for (ULONG iLine = 1; i < strText.size(); ++iLine) {
        const size_t iEnd = std::min(strText.find_first_of("\r\n", i), strText.size());
        const std::string strLine = strText.substr(i, iEnd - i);
        i = iEnd + (strText.compare(iEnd, 2, "\r\n") == 0 ? 2 : 1);
        if (Blank(strLine) || strLine[strLine.find_first_not_of(" \t")] == '#')
            continue;
        char32_t ch = 0;
        if (!Utf8LineToCp437(strLine, &strBytes, &ch)) {
            ReportError("Line %lu of the file holds a character that code page 437 has no byte "
                        "for (U+%04lX): nothing was sent",
                iLine, ULONG(ch));
            return false;
        }
        if (strBytes.size() > cchMax) {
            ReportError("Line %lu of the file is longer than a command line (%lu characters): "
                        "nothing was sent",
                iLine, cchMax);
            return false;
        }
        plines->push_back(strBytes);
    }
    if (plines->empty()) {
        ReportError("The file holds no command, only blank lines and comments: nothing was sent");
        return false;
    }
    return true;
}

void PostNext(PAPPDATA pAppData)
{
    if (!g_fPosted)
        g_fPosted = WinPostMsg(pAppData->hwndClient, UM_SENDFILE, 0, 0) != FALSE;
}

ULONG LinesSent()
{
    return ULONG(g_sending.iNext);
}

// Ends the sending; the log and the recording say how it went.
void Finish(PAPPDATA pAppData, bool fComplete)
{
    EndPromptWait(&g_sending.wait);
    const ULONG cLines = ULONG(g_sending.lines.size());
    const std::string strMark = fComplete
        ? FormatReport("[file: %lu lines sent, %lu without answer]", { cLines, g_sending.cWithout })
        : FormatReport("[file stopped: %lu of %lu lines sent, %lu without answer]",
            { LinesSent(), cLines, g_sending.cWithout });
    g_fSending = false;
    g_sending = Sending {};
    ++g_ulGeneration;
    ShowSendingInStatusLine(0, 0);
    AppendNotice(pAppData, strMark.c_str());
    RecordEvent(strMark.c_str());
}

} // namespace

void SendFileDialog(PAPPDATA pAppData)
{
    FILEDLG fild {};
    fild.cbSize = sizeof fild;
    fild.fl = FDS_OPEN_DIALOG;
    fild.pszTitle = "Send File";
    fild.papszITypeList = FILE_TYPES;
    if (!ChooseFile(pAppData->hwndClient, fild, ""))
        return;
    SendFileFrom(pAppData, fild.szFullFile);
}

bool SendFileFrom(PAPPDATA pAppData, PCSZ pszPath)
{
    std::string strText;
    std::vector<std::string> lines;
    if (!ReadFile(pszPath, &strText) || !CommandLines(pAppData, strText, &lines))
        return false;
    if (g_fSending)
        Finish(pAppData, false);
    g_sending = Sending {};
    g_sending.lines = std::move(lines);
    g_fSending = true;
    ShowSendingInStatusLine(1, ULONG(g_sending.lines.size()));
    PostNext(pAppData);
    return true;
}

bool SendingFile()
{
    return g_fSending;
}

bool SendFileTyping()
{
    return g_cTyping > 0;
}

void StopSendingFile(PAPPDATA pAppData)
{
    if (g_fSending)
        Finish(pAppData, false);
}

void SendFileNext(PAPPDATA pAppData)
{
    g_fPosted = false;
    // A line's failure box dispatches messages: the line being typed is still the last one.
    if (!g_fSending || g_sending.wait.fAwaiting || g_cTyping > 0)
        return;
    if (g_sending.iNext >= g_sending.lines.size()) {
        Finish(pAppData, true);
        return;
    }
    const std::string strLine = g_sending.lines[g_sending.iNext];
    ShowSendingInStatusLine(ULONG(g_sending.iNext + 1), ULONG(g_sending.lines.size()));
    BeginPromptWait(&g_sending.wait);
    const ULONG ulGeneration = g_ulGeneration;
    ++g_cTyping;
    TypeCommandLine(pAppData, strLine.c_str());
    --g_cTyping;
    // A failed line has ended the sending.
    if (ulGeneration != g_ulGeneration)
        return;
    ++g_sending.iNext;
    StartPromptBound(pAppData, &g_sending.wait);
}

void SendFilePrompts(PAPPDATA pAppData, uint64_t msArrived, ULONG cPrompts)
{
    if (g_fSending && TakePrompts(&g_sending.wait, msArrived, cPrompts))
        PostNext(pAppData);
}

void SendFileTimeUp(PAPPDATA pAppData)
{
    // The line's "[no answer]" goes into the log before the next line.
    if (!PromptWaitTimeUp(pAppData, &g_sending.wait) || !g_fSending)
        return;
    ++g_sending.cWithout;
    PostNext(pAppData);
}

std::string StopFailedSendFile(PAPPDATA pAppData)
{
    if (!g_fSending || g_cTyping == 0)
        return {};
    const ULONG iLine = LinesSent() + 1;
    const ULONG cLines = ULONG(g_sending.lines.size());
    const ULONG cNotSent = cLines - iLine + 1;
    std::string strText = FormatReport(cNotSent == 1
            ? "The file stopped at its command %lu of %lu: %lu line was not sent"
            : "The file stopped at its command %lu of %lu: %lu lines were not sent",
        { iLine, cLines, cNotSent });
    Finish(pAppData, false);
    return strText;
}
