// The view's subclassing window procedure: commands and the keyboard.
#include "ui/clientwnd.h"

#include "base/report.h"
#include "platform/dos/dosdevice.h"
#include "platform/pm/pmwin.h"
#include "serial/lineout.h"
#include "serial/link.h"
#include "serial/linkstate.h"
#include "serial/port.h"
#include "ui/answertime.h"
#include "ui/cmdkeys.h"
#include "ui/cmdkeysdialog.h"
#include "ui/commands.h"
#include "ui/contextmenu.h"
#include "ui/dialogs.h"
#include "ui/paste.h"
#include "ui/recall.h"
#include "ui/record.h"
#include "ui/sendfile.h"
#include "ui/settings.h"
#include "ui/statusline.h"
#include "ui/stopall.h"
#include "ui/textsize.h"
#include "ui/timestamps.h"
#include "view/logbuffer.h"
#include "view/recorder.h"
#include "view/scrolldata.h"
#include "view/viewfind.h"
#include "view/viewjump.h"

#include "platform/pm/pmclip.h"
#include "platform/pm/pmmouse.h"
#include "platform/pm/pmtimer.h"

#include <cstring>
#include <string>

namespace {

CommandBuffer& szCommand = WritableCommandLine(); // see CommandLine
PFNWP pfnScrollProc = nullptr; // the view's own procedure, see SubclassClientWindow

constexpr UCHAR BS = 0x08;
constexpr UCHAR CR = 0x0D;
constexpr UCHAR LF = 0x0A;
constexpr CHAR BREAK_MARK[] = "[break]";
constexpr CHAR DISCONNECTED_MARK[] = "[disconnected]";
constexpr CHAR CONNECTED_MARK[] = "[connected]";
constexpr CHAR INIT_NOT_SENT[] = "[init string not sent: link lost]";
constexpr CHAR NOT_SERIAL[] = "'%s' is not a serial port: choose a serial device under Settings";
constexpr int WHEEL_NOTCH = 120;

// Between the UM_INITSTRING messages: the line that goes out is the init string's.
bool g_fInitString = false;
// The init string goes out on a link the watch has just restored.
bool g_fInitAfterRestore = false;

// After the init string's CR until its reply's ']' (UM_INITREPLY), INIT_REPLY_BOUND at most for
// a station that does not answer, or the next key: the half-typed line is still set aside, so
// that it comes back after the reply rather than in the middle of it.
bool g_fAwaitingReply = false;
constexpr ULONG ID_INIT_REPLY = 0x5E4;
constexpr ULONG INIT_REPLY_BOUND = 1000; // milliseconds

// The Ctrl+wheel turn not yet taken as a text size step (a fine wheel sends parts of a notch).
int g_iWheelTurn = 0;

// Notices of the view taken at once before a break, at most: its waits hand out no posted message.
constexpr int MAX_NOTICES_SHOWN = 16;

// The half-typed line while the init string goes out as a line of its own.
CHAR szSetAside[COMMAND_SIZE];

void Echo(PAPPDATA pAppData, const void* pb, ULONG cb)
{
    if (pAppData->PresentationParameters.fEcho)
        AppendText(pAppData, pb, cb);
}

size_t LineCapacity(PAPPDATA pAppData)
{
    return CommandCapacity(pAppData->PresentationParameters.fLfAfterCr);
}

// The second line of a failed write's box: why the command did not reach the station. cbSent
// bytes of the line (cchLine characters and its line end) went out.
std::string NotSentReason(PAPPDATA pAppData, APIRET rc, ULONG cbSent, ULONG cchLine)
{
    const LinkState state = QueryLinkState(pAppData);
    if (state == LinkState::Retrying)
        return "The link is lost: Pelmar is waiting for the port";
    if (pAppData->hCom == 0)
        return state == LinkState::Disconnected
            ? "Not connected: use Connect in the context menu"
            : "The port is not open: use Connect in the context menu, or choose a device under "
              "Settings";
    if (cbSent > cchLine)
        return "The line went out without its LF";
    if (rc != ERROR_WRITE_FAULT)
        return "The device failed: the command was not sent";
    if (cbSent == 0)
        return "The command was not sent: the port took none of it in time (has the station "
               "stopped reading, or is CTS held?)";
    return FormatReport("The command was not sent: the port took only %lu of its characters in "
                        "time (has the station stopped reading, or is CTS held?); they are erased "
                        "at the station before the next command",
        { cbSent });
}

// Writes the line with its CR (and LF) in one write and empties the command buffer. The line
// end is put on a copy: LF after CR may have been switched on under a line of 126 characters,
// which then still goes out whole. Only lines whose Enter was typed go into command recall.
void SendCommand(PAPPDATA pAppData)
{
    CHAR achLine[COMMAND_SIZE + 1];
    const size_t cchLine = std::strlen(szCommand);
    size_t cb = cchLine;
    std::memcpy(achLine, szCommand, cb);
    achLine[cb++] = CHAR(CR);
    const bool fLf = pAppData->PresentationParameters.fLfAfterCr != 0;
    if (fLf)
        achLine[cb++] = CHAR(LF);
    achLine[cb] = '\0';
    if (!g_fInitString && !PasteTyping() && !SendFileTyping())
        RememberCommand(pAppData, szCommand);
    // Emptied before the write can fail: the message box runs a nested loop that goes on
    // dispatching typed and posted characters, which belong to the next line.
    szCommand[0] = '\0';
    ULONG cbSent = 0;
    const APIRET rc = WriteCommandLine(pAppData, achLine, ULONG(cb), &cbSent);
    // Recorded as it went: once its CR is out the station has taken it.
    if (rc == NO_ERROR || cbSent > cchLine)
        RecordSent(achLine, ULONG(cchLine));
    else
        RecordNotSent(achLine, ULONG(cchLine));
    if (rc == NO_ERROR) {
        NoteCommandSent(pAppData, !g_fInitString);
        return;
    }
    // A restored link that is lost again at once is the watch's to try again.
    if (g_fInitString && g_fInitAfterRestore) {
        AppendNotice(pAppData, INIT_NOT_SENT);
        RecordEvent(INIT_NOT_SENT);
        return;
    }
    std::string strWhy = NotSentReason(pAppData, rc, cbSent, ULONG(cchLine));
    // A paste ends at its first line that failed, with one box.
    if (const std::string strPaste = StopFailedPaste(); !strPaste.empty())
        strWhy += "\n" + strPaste;
    // So does a file being sent.
    if (const std::string strFile = StopFailedSendFile(pAppData); !strFile.empty())
        strWhy += "\n" + strFile;
    // The line shown ends in its own line end; with LF after CR that is the line break already.
    ReportError(
        fLf ? "Transmission error with command: %s%s" : "Transmission error with command: %s\n%s",
        achLine, strWhy.c_str());
}

void TypeCharacter(PAPPDATA pAppData, UCHAR ch)
{
    const size_t cch = std::strlen(szCommand);
    switch (ch) {
    case BS:
        if (cch > 0)
            szCommand[cch - 1] = '\0';
        Echo(pAppData, &ch, 1);
        return;
    case CR:
        // The echoed line is stamped with its Enter, not with its first key.
        if (pAppData->PresentationParameters.fEcho)
            StampTypedLine(pAppData, ULONG(cch));
        Echo(pAppData, &ch, 1);
        // Such a device (/dev/null) takes every line without a word and no station hears it.
        if (QueryLinkState(pAppData) == LinkState::NotSerial) {
            const std::string strLine = szCommand;
            szCommand[0] = '\0';
            std::string strWhy = NOT_SERIAL;
            if (const std::string strPaste = StopFailedPaste(); !strPaste.empty())
                strWhy += "\n" + strPaste;
            if (const std::string strFile = StopFailedSendFile(pAppData); !strFile.empty())
                strWhy += "\n" + strFile;
            ReportError((std::string("Transmission error with command: %s\n") + strWhy).c_str(),
                strLine.c_str(), pAppData->pszDevice ? pAppData->pszDevice : "");
            return;
        }
        SendCommand(pAppData);
        return;
    default:
        // A NUL takes no room: the line stays as it is, and only the echo shows it.
        if (ch != 0) {
            if (cch >= LineCapacity(pAppData)) {
                WinAlarm(HWND_DESKTOP, WA_WARNING);
                return;
            }
            szCommand[cch] = CHAR(ch);
            szCommand[cch + 1] = '\0';
        }
        Echo(pAppData, &ch, 1);
        return;
    }
}

// The frame's scroll bar answers the key with its own scroll notification to the view.
void ToScrollBar(PAPPDATA pAppData, ULONG idBar, MPARAM mp1, MPARAM mp2)
{
    WinSendMsg(WinWindowFromID(pAppData->hwndFrame, idBar), WM_CHAR, mp1, mp2);
}

PSCROLLDATA ViewData(PAPPDATA pAppData)
{
    return static_cast<PSCROLLDATA>(WinQueryWindowPtr(pAppData->hwndClient, QWL_USER));
}

// The recalled line takes the place of what is typed: erased and typed through the character
// path, so that the echo in the log follows it.
void Recall(PAPPDATA pAppData, bool fOlder)
{
    std::string strLine;
    if (!RecallStep(fOlder, &strLine)) {
        WinAlarm(HWND_DESKTOP, WA_NOTE);
        return;
    }
    for (size_t cch = std::strlen(szCommand); cch > 0; --cch)
        TypeCharacter(pAppData, BS);
    for (char ch : strLine)
        TypeCharacter(pAppData, UCHAR(ch));
}

// Hands the view the notices of what was just echoed, so that it is drawn before a wait that
// dispatches no posted message. The view takes them in their order; they tell of changes the
// log has already had, so nothing they overtake depends on them.
void ShowEcho(PAPPDATA pAppData)
{
    QMSG qmsg;
    for (int i = 0; i < MAX_NOTICES_SHOWN
         && WinPeekMsg(
             pAppData->hab, &qmsg, pAppData->hwndClient, UM_DRAWLINES, UM_SCROLLUP, PM_REMOVE);
         ++i)
        WinDispatchMsg(pAppData->hab, &qmsg);
}

// One break per deliberate press: a held Esc repeats, and presses that came while a break ran
// (queued ahead of its UM_BREAKOVER) would each run another break of nearly two seconds.
// After it, the init string follows as at a link start (fInitAfterBreak): the break has put the
// station back into the mode in which typed lines are taken as old binary commands.
void Break(PAPPDATA pAppData, MPARAM mp1)
{
    if ((SHORT1FROMMP(mp1) & KC_PREVDOWN) || pAppData->cBreakOversQueued > 0)
        return;
    // Raw TCP carries no break; the mark says so rather than claim one.
    const bool fRawTcp = IsRawTcpName(pAppData->pszDevice);
    PCSZ pszMark = fRawTcp ? BREAK_NOT_SENT_MARK : BREAK_MARK;
    if (pAppData->PresentationParameters.fEcho) {
        AppendText(pAppData, pszMark, ULONG(std::strlen(pszMark)));
        ShowEcho(pAppData);
    }
    RecordEvent(pszMark);
    if (SendBreak(pAppData) && pAppData->fInitAfterBreak
        && QueryLinkState(pAppData) == LinkState::Connected)
        PostInitString(pAppData);
}

// The init string's reply has come, its bound has run out, or a key needs the line: the
// half-typed line is taken back, echo included.
void EndInitWait(PAPPDATA pAppData)
{
    if (!g_fAwaitingReply)
        return;
    g_fAwaitingReply = false;
    WinStopTimer(pAppData->hab, pAppData->hwndClient, ID_INIT_REPLY);
    AwaitInitReply(false);
    // Taken back whole: LF after CR may have been switched on under a line that is full.
    std::memcpy(szCommand, szSetAside, sizeof szCommand);
    szSetAside[0] = '\0';
    Echo(pAppData, szCommand, ULONG(std::strlen(szCommand)));
}

// A plain F5 to F12 sends its line once per press: a held key repeats, and each repeat would
// be another command to the station. With Ctrl, Shift or Alt the keys stay free.
void CommandKey(PAPPDATA pAppData, MPARAM mp1, int iKey)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    if (!(fs & (KC_CTRL | KC_SHIFT | KC_ALT | KC_PREVDOWN)))
        SendCommandKey(pAppData, iKey);
}

// The init string goes out as a line of its own: a half-typed line is set aside before its
// first character and typed again, echo included, once the station has answered it.
void InitString(PAPPDATA pAppData, BOOL fBegin)
{
    if (fBegin) {
        // An init string that overtakes the wait for the last one's reply (a start from the
        // settings): the line set aside is taken back first, so that it is not lost.
        EndInitWait(pAppData);
        std::memcpy(szSetAside, szCommand, sizeof szSetAside);
        szCommand[0] = '\0';
        AwaitInitReply(true);
        return;
    }
    g_fAwaitingReply = true;
    WinStartTimer(pAppData->hab, pAppData->hwndClient, ID_INIT_REPLY, INIT_REPLY_BOUND);
}

void VirtualKey(PAPPDATA pAppData, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    switch (SHORT2FROMMP(mp2)) {
    case VK_F2:
        Recall(pAppData, !(SHORT1FROMMP(mp1) & KC_SHIFT));
        return;
    case VK_ESC:
        // Esc also ends a paste and a file being sent: what they have not typed yet is dropped.
        CancelPaste();
        StopSendingFile(pAppData);
        Break(pAppData, mp1);
        return;
    case VK_PAUSE:
        // With any modifier: it is pressed in haste (X gives Ctrl+Pause as Break, another key).
        // A held key stops once.
        if (!(fs & KC_PREVDOWN))
            StopAll(pAppData);
        return;
    case VK_HOME:
        if (PSCROLLDATA psd = ViewData(pAppData))
            ShowOldestText(psd);
        return;
    case VK_END:
        // Also after a match was found: from here the view follows new text again.
        ReleaseFoundView();
        if (PSCROLLDATA psd = ViewData(pAppData))
            ShowNewestText(psd);
        return;
    case VK_INSERT:
        // Ctrl+Insert copies, Shift+Insert pastes, as in X terminals; Ctrl+C and Ctrl+V stay
        // the bytes they type.
        if ((fs & (KC_CTRL | KC_SHIFT | KC_ALT)) == KC_CTRL)
            TextCommand(pAppData, IDM_COPY);
        else if ((fs & (KC_CTRL | KC_SHIFT | KC_ALT)) == KC_SHIFT)
            TextCommand(pAppData, IDM_PASTE);
        return;
    case VK_F10:
        // Shift+F10 and the Menu key open the context menu, as the right button does; plain
        // F10 is a command key. A held key opens it once.
        if ((fs & (KC_CTRL | KC_SHIFT | KC_ALT)) == KC_SHIFT && !(fs & KC_PREVDOWN))
            ShowContextMenuAtCursor(pAppData);
        else
            CommandKey(pAppData, mp1, VK_F10 - VK_F5);
        return;
    case VK_F5:
    case VK_F6:
    case VK_F7:
    case VK_F8:
    case VK_F9:
    case VK_F11:
    case VK_F12:
        CommandKey(pAppData, mp1, SHORT2FROMMP(mp2) - VK_F5);
        return;
    case VK_MENU:
        if (!(fs & KC_PREVDOWN))
            ShowContextMenuAtCursor(pAppData);
        return;
    case VK_PAGEUP:
    case VK_PAGEDOWN:
    case VK_UP:
    case VK_DOWN:
        ToScrollBar(pAppData, FID_VERTSCROLL, mp1, mp2);
        return;
    case VK_LEFT:
    case VK_RIGHT:
        ToScrollBar(pAppData, FID_HORZSCROLL, mp1, mp2);
        return;
    default:
        // Space and every other key: nothing, and not passed on.
        return;
    }
}

void Keyboard(PAPPDATA pAppData, MPARAM mp1, MPARAM mp2)
{
    const USHORT fs = SHORT1FROMMP(mp1);
    if (fs & KC_KEYUP)
        return;
    if (fs & KC_CHAR)
        TypeCharacter(pAppData, CHAR1FROMMP(mp2));
    else if (fs & KC_VIRTUALKEY)
        VirtualKey(pAppData, mp1, mp2);
}

// About and Help have no logic of their own: their "Ok" is DID_CANCEL, which the default
// procedure ends the dialog with.
void InfoDialog(PAPPDATA pAppData, ULONG idDlg)
{
    WinDlgBox(HWND_DESKTOP, pAppData->hwndClient, WinDefDlgProc, 0, idDlg, nullptr);
}

void Command(HWND hwnd, PAPPDATA pAppData, USHORT id)
{
    switch (id) {
    case IDM_SETTINGS:
        SettingsDialog(pAppData);
        return;
    case IDM_ABOUT:
        InfoDialog(pAppData, IDD_ABOUT);
        return;
    case IDM_HELP:
        InfoDialog(pAppData, IDD_HELP);
        return;
    case IDM_EXIT:
        WinPostMsg(hwnd, WM_QUIT, 0, 0);
        return;
    case IDM_STATUSLINE:
        ShowStatusLine(pAppData, !pAppData->fStatusLine);
        return;
    case IDM_TIMESTAMPS:
        ShowTimeStamps(pAppData, !pAppData->fTimeStamps);
        return;
    case IDM_LARGER:
        ChangeTextSize(pAppData, 1);
        return;
    case IDM_SMALLER:
        ChangeTextSize(pAppData, -1);
        return;
    case IDM_NORMALSIZE:
        ChangeTextSize(pAppData, 0);
        return;
    case IDM_DISCONNECT:
        DisconnectLink(pAppData);
        ForgetCommandsSent(pAppData);
        AppendNotice(pAppData, DISCONNECTED_MARK);
        RecordEvent(DISCONNECTED_MARK);
        return;
    case IDM_CONNECT:
        if (StartLink(pAppData)) {
            AppendNotice(pAppData, CONNECTED_MARK);
            RecordEvent(CONNECTED_MARK);
        }
        return;
    case IDM_STOPALL:
        StopAll(pAppData);
        return;
    case IDM_COMMANDKEYS:
        CommandKeysDialog(pAppData);
        return;
    case IDM_SENDFILE:
        if (SendingFile())
            StopSendingFile(pAppData);
        else
            SendFileDialog(pAppData);
        return;
    default:
        TextCommand(pAppData, id);
        return;
    }
}

} // namespace

void SubclassClientWindow(HWND hwndClient)
{
    pfnScrollProc = WinSubclassWindow(hwndClient, ClientWindowProc);
}

namespace {

// UM_TYPELINE (ui/cmdline.h).
void TypeLine(PAPPDATA pAppData, PCSZ pszLine)
{
    CHAR szWaiting[COMMAND_SIZE];
    std::memcpy(szWaiting, szCommand, sizeof szWaiting);
    szCommand[0] = '\0';
    // A line of its own also between the init string's characters: it is kept in recall.
    const bool fInitString = g_fInitString;
    g_fInitString = false;
    for (PCSZ pch = pszLine; *pch != '\0'; ++pch)
        TypeCharacter(pAppData, UCHAR(*pch));
    TypeCharacter(pAppData, CR);
    g_fInitString = fInitString;
    // What was typed while a transmission error's box was open is already shown; it follows
    // the half-typed line, as far as the line takes it.
    const std::string strTyped = szCommand;
    std::memcpy(szCommand, szWaiting, sizeof szCommand);
    Echo(pAppData, szCommand, ULONG(std::strlen(szCommand)));
    for (char ch : strTyped) {
        const size_t cch = std::strlen(szCommand);
        if (cch >= LineCapacity(pAppData))
            break;
        szCommand[cch] = ch;
        szCommand[cch + 1] = '\0';
    }
}

} // namespace

MRESULT ClientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const auto* psd = static_cast<const ScrollData*>(WinQueryWindowPtr(hwnd, QWL_USER));
    PAPPDATA pAppData = psd ? psd->pAppData : nullptr;
    if (!pAppData)
        return 0;
    switch (msg) {
    case WM_COMMAND:
        // A command may type (a paste): the half-typed line is taken back first.
        EndInitWait(pAppData);
        Command(hwnd, pAppData, SHORT1FROMMP(mp1));
        return 0;
    case WM_CHAR:
        // A key typed before the station has answered the init string wants the line back
        // first; releases do not.
        if (!(SHORT1FROMMP(mp1) & KC_KEYUP))
            EndInitWait(pAppData);
        if (!HoldKeyBehindBreak(pAppData, mp1, mp2))
            Keyboard(pAppData, mp1, mp2);
        return 0;
    case UM_INITREPLY:
        EndInitWait(pAppData);
        return 0;
    case WM_BUTTON2DOWN:
        ShowContextMenu(pAppData, SHORT1FROMMPS(mp1), SHORT2FROMMPS(mp1));
        return 0;
    case WM_BUTTON3DOWN:
        EndInitWait(pAppData);
        PasteText(pAppData, CLIPBRD_PRIMARY);
        return 0;
    case UM_PROMPTS: {
        uint64_t msArrived = 0;
        const ULONG cPrompts = TakeReceivedPrompts(&msArrived);
        NoteAnswers(pAppData, msArrived, cPrompts);
        SendFilePrompts(pAppData, msArrived, cPrompts);
        PastePrompts(pAppData, msArrived, cPrompts);
        return 0;
    }
    case UM_TYPELINE:
        TypeLine(pAppData, static_cast<PCSZ>(PVOIDFROMMP(mp1)));
        return 0;
    case UM_PASTE:
        EndInitWait(pAppData);
        PasteSlice(pAppData);
        return 0;
    case UM_SENDFILE:
        EndInitWait(pAppData);
        SendFileNext(pAppData);
        return 0;
    case UM_RECORDFAILED:
        RecordFailed(pAppData, APIRET(LONGFROMMP(mp1)));
        return 0;
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == ID_RECORD_FLUSH) {
            RecordTick(pAppData);
            return 0;
        }
        if (SHORT1FROMMP(mp1) == ID_ANSWER) {
            AnswerTimeUp(pAppData);
            return 0;
        }
        if (SHORT1FROMMP(mp1) == ID_SENDFILE) {
            SendFileTimeUp(pAppData);
            return 0;
        }
        if (SHORT1FROMMP(mp1) == ID_PASTE) {
            PasteTimeUp(pAppData);
            return 0;
        }
        if (SHORT1FROMMP(mp1) == ID_INIT_REPLY) {
            EndInitWait(pAppData);
            return 0;
        }
        return pfnScrollProc(hwnd, msg, mp1, mp2);
    case UM_BREAKOVER:
        // Still counted: an Esc among the keys typed during the break breaks no more.
        ReleaseKeysHeldBehindBreak(pAppData);
        if (pAppData->cBreakOversQueued > 0)
            --pAppData->cBreakOversQueued;
        return 0;
    case UM_INITSTRING:
        g_fInitString = LONGFROMMP(mp1) != FALSE;
        g_fInitAfterRestore = g_fInitString && LONGFROMMP(mp2) != FALSE;
        InitString(pAppData, BOOL(LONGFROMMP(mp1)));
        return 0;
    case WM_MOUSEWHEEL:
        // Ctrl+wheel: a notch away from the user is one size larger.
        g_iWheelTurn += SHORT(SHORT1FROMMP(mp1));
        for (; g_iWheelTurn >= WHEEL_NOTCH; g_iWheelTurn -= WHEEL_NOTCH)
            ChangeTextSize(pAppData, 1);
        for (; g_iWheelTurn <= -WHEEL_NOTCH; g_iWheelTurn += WHEEL_NOTCH)
            ChangeTextSize(pAppData, -1);
        return 0;
    default:
        return pfnScrollProc(hwnd, msg, mp1, mp2);
    }
}
