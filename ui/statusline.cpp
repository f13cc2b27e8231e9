// The status line: a static text of the frame and an object window whose timer polls the modem
// lines while the link is up.
#include "ui/statusline.h"

#include "platform/dos/dosdevice.h"
#include "platform/pm/pmtimer.h"
#include "platform/pm/pmwin.h"
#include "profile/profileextras.h"
#include "serial/port.h"

#include <string_view>

namespace {

constexpr PCSZ WATCH_CLASS = "PelmarStatusWatch";
constexpr ULONG ID_POLL = 1;
constexpr ULONG POLL_INTERVAL = 100; // milliseconds: ten polls a second at most
// Code page 437's box-drawing bar and line stand in for a separator and a dash.
constexpr std::string_view SEPARATOR = " \xB3 ";
constexpr std::string_view DASH = "\xC4";

struct StatusWatch {
    PAPPDATA pAppData = nullptr;
    HWND hwndText = 0;
    bool fPolling = false;
    bool fPollFailed = false; // the device does not report its modem lines: asked no more
    int iCts = -1;
    std::string strRecording; // told by the recording's commands, which stand above the line
    long msAnswer = -1; // told by the answer times, which stand above the line too
    ULONG iSendLine = 0; // told by the file's sender, likewise
    ULONG cSendLines = 0;
    // The text last given to hwndText; it starts empty, as the window's own text does.
    std::string strShown;
};

HWND g_hwndWatch = 0;
HWND g_hwndText = 0;

StatusWatch* WatchOf(HWND hwnd)
{
    return static_cast<StatusWatch*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

char ParityLetter(BYTE bParity)
{
    static constexpr char LETTERS[] = "NOEMS";
    // Index 5 would be the string's terminating 0, so values from 5 up give '?'; 2 gives 'E'.
    return bParity < 5 ? LETTERS[bParity] : '?';
}

std::string_view StopBits(BYTE bStopBits)
{
    switch (bStopBits) {
    case 0:
        return "1";
    case 1:
        return "1.5";
    default:
        return "2";
    }
}

std::string OpenFailure(const StatusFacts& facts)
{
    if (facts.strDevice.empty())
        return "no device set";
    switch (facts.rcOpen) {
    case NO_ERROR:
        return "not started";
    default:
        // The message boxes' failures in their short words.
        if (PCSZ pszWord = OpenFailureWord(facts.rcOpen, facts.ulHold))
            return pszWord;
        return "error " + std::to_string(facts.rcOpen);
    }
}

std::string LinkText(const StatusFacts& facts)
{
    switch (facts.state) {
    case LinkState::Connected:
        return "connected";
    case LinkState::Retrying:
        return "lost " + std::string(DASH)
            + (facts.fConnecting ? " connecting..." : " trying again");
    case LinkState::Disconnected:
        return "disconnected";
    case LinkState::NotSerial:
        return "not a serial port";
    case LinkState::Waiting:
        return "waiting for the port";
    case LinkState::NotOpen:
    default:
        return facts.fConnecting ? "connecting..." : "not open: " + OpenFailure(facts);
    }
}

StatusFacts FactsOf(const StatusWatch& watch)
{
    const PAPPDATA pAppData = watch.pAppData;
    return StatusFacts { pAppData->pszDevice ? pAppData->pszDevice : "", pAppData->LineSpeed,
        pAppData->LineControl, pAppData->DcbParameters, QueryLinkState(pAppData), LastOpenError(),
        watch.iCts, LinkConnecting(), watch.strRecording, watch.msAnswer, watch.iSendLine,
        watch.cSendLines, LastOpenHold() };
}

// -1 when the device does not say; CTS_NOT_YET while it cannot say yet (a network port before
// the server's first report, which may come at any time).
constexpr int CTS_NOT_YET = -2;
// Kept in StatusFacts::iCts beside its -1, 0 and 1: CTS off with nothing held back.
constexpr int CTS_OFF_IDLE = 2;
int QueryCts(PAPPDATA pAppData)
{
    BYTE bModem = 0;
    ULONG cbData = sizeof bModem;
    const APIRET rc = DosDevIOCtl(pAppData->hCom, IOCTL_ASYNC, ASYNC_GETMODEMINPUT, nullptr, 0,
        nullptr, &bModem, sizeof bModem, &cbData);
    if (rc == ERROR_NOT_READY)
        return CTS_NOT_YET;
    if (rc != NO_ERROR || cbData < 1)
        return -1;
    if (bModem & CTS_ON)
        return 1;
    // A network server reports CTS off for a device without modem lines (ser2net on a pty):
    // the station is busy only when data is held back.
    ULONG ulType = 0;
    ULONG ulAttr = 0;
    USHORT ausQueue[2] = { 0, 0 };
    ULONG cbQueue = sizeof ausQueue;
    if (DosQueryHType(pAppData->hCom, &ulType, &ulAttr) == NO_ERROR && (ulType & HANDTYPE_NETWORK)
        && DosDevIOCtl(pAppData->hCom, IOCTL_ASYNC, ASYNC_GETOUTQUECOUNT, nullptr, 0, nullptr,
               ausQueue, sizeof ausQueue, &cbQueue)
            == NO_ERROR
        && ausQueue[0] == 0)
        return CTS_OFF_IDLE;
    return 0;
}

void Show(StatusWatch& watch)
{
    const std::string text = StatusLineText(FactsOf(watch));
    // Most polls find nothing new, and the comparison spares the window a repaint for each of
    // them.
    if (text != watch.strShown) {
        watch.strShown = text;
        WinSetWindowText(watch.hwndText, text.c_str());
    }
}

void SetPolling(HWND hwnd, StatusWatch& watch, bool fOn)
{
    // Keeps starts and stops paired: a second request for the same state leaves the timer as it
    // is.
    if (fOn == watch.fPolling)
        return;
    watch.fPolling = fOn;
    if (fOn)
        WinStartTimer(watch.pAppData->hab, hwnd, ID_POLL, POLL_INTERVAL);
    else
        WinStopTimer(watch.pAppData->hab, hwnd, ID_POLL);
}

void Poll(HWND hwnd, StatusWatch& watch)
{
    const int iCts = QueryCts(watch.pAppData);
    watch.iCts = iCts == CTS_NOT_YET ? -1 : iCts;
    if (iCts == -1) {
        watch.fPollFailed = true;
        SetPolling(hwnd, watch, false);
    }
    Show(watch);
}

// A change of the link: the modem lines are asked again from the start while connected.
void LinkChanged(HWND hwnd, StatusWatch& watch)
{
    const bool fConnected = QueryLinkState(watch.pAppData) == LinkState::Connected;
    watch.fPollFailed = false;
    watch.iCts = -1;
    // The timer is switched before Poll because Poll may stop it again; the other way round it
    // would keep running for a device that reports nothing.
    SetPolling(hwnd, watch, fConnected);
    if (fConnected)
        Poll(hwnd, watch);
    else
        Show(watch);
}

MRESULT StatusWatchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE:
        // pAppData is still null here, so the handlers below ignore messages until
        // CreateStatusLine has filled it in.
        WinSetWindowPtr(hwnd, QWL_USER, new StatusWatch);
        return 0;
    case WM_DESTROY:
        if (g_hwndWatch == hwnd) {
            g_hwndWatch = 0;
            SetLinkListener(0);
        }
        delete WatchOf(hwnd);
        // A message arriving after the delete finds null here instead of a dangling pointer.
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        return 0;
    case UM_LINKCHANGED:
        if (StatusWatch* pWatch = WatchOf(hwnd); pWatch && pWatch->pAppData)
            LinkChanged(hwnd, *pWatch);
        return 0;
    case WM_TIMER:
        // A WM_TIMER already queued when the timer was stopped is dropped by the fPolling test, so
        // the modem lines are not asked after a disconnect.
        if (StatusWatch* pWatch = WatchOf(hwnd);
            pWatch && pWatch->pAppData && mp1 == ID_POLL && pWatch->fPolling)
            Poll(hwnd, *pWatch);
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

std::string StatusLineText(const StatusFacts& facts)
{
    std::string text = facts.strDevice.empty() ? "(no device)" : facts.strDevice;
    text += SEPARATOR;
    // Pelmar's line settings never reach a port behind raw TCP; the server's own apply.
    if (IsRawTcpName(facts.strDevice.c_str())) {
        text += "settings of the server";
    } else {
        text += std::to_string(facts.speed.ulBitRate);
        text += ' ';
        text += std::to_string(unsigned(facts.line.bDataBits));
        text += ParityLetter(facts.line.bParity);
        text += StopBits(facts.line.bStopBits);
        text += facts.dcb.fCtsHandshake || facts.dcb.fRtsHandshake ? ", RTS/CTS" : ", no handshake";
    }
    text += SEPARATOR;
    text += LinkText(facts);
    if (facts.state == LinkState::Connected && facts.iCts == 0)
        text += std::string(SEPARATOR) + "CTS off " + std::string(DASH) + " the station is busy";
    else if (facts.state == LinkState::Connected && facts.iCts == 1)
        text += std::string(SEPARATOR) + "CTS on";
    else if (facts.state == LinkState::Connected && facts.iCts == CTS_OFF_IDLE)
        text += std::string(SEPARATOR) + "CTS off";
    if (!facts.strRecording.empty()) {
        const size_t iSlash = facts.strRecording.rfind('/');
        text += std::string(SEPARATOR) + "recording: "
            + facts.strRecording.substr(iSlash == std::string::npos ? 0 : iSlash + 1);
    }
    if (facts.cSendLines > 0)
        text += std::string(SEPARATOR) + "sending file: line " + std::to_string(facts.iSendLine)
            + " of " + std::to_string(facts.cSendLines);
    if (facts.msAnswer >= 0)
        text += std::string(SEPARATOR) + "answer " + std::to_string(facts.msAnswer) + " ms";
    return text;
}

BOOL CreateStatusLine(PAPPDATA pAppData)
{
    // Created even when fStatusLine is off, only without WS_VISIBLE, so that ShowStatusLine has a
    // window to show later.
    g_hwndText = WinCreateWindow(pAppData->hwndFrame, WC_STATIC, "",
        SS_TEXT | DT_LEFT | DT_VCENTER | (pAppData->fStatusLine ? WS_VISIBLE : 0), 0, 0, 0, 0,
        pAppData->hwndFrame, HWND_TOP, FID_STATUSLINE, nullptr, nullptr);
    if (g_hwndText == 0)
        return FALSE;
    // The extra window bytes hold the StatusWatch pointer.
    if (!WinRegisterClass(pAppData->hab, WATCH_CLASS, StatusWatchProc, 0, sizeof(PVOID)))
        return FALSE;
    const HWND hwnd = WinCreateWindow(
        HWND_OBJECT, WATCH_CLASS, "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
    if (hwnd == 0)
        return FALSE;
    StatusWatch* pWatch = WatchOf(hwnd);
    pWatch->pAppData = pAppData;
    pWatch->hwndText = g_hwndText;
    g_hwndWatch = hwnd;
    // Listening starts before the state is first read, so a change in between is still announced;
    // the direct LinkChanged call then shows a link that was already up.
    SetLinkListener(hwnd);
    LinkChanged(hwnd, *pWatch);
    return TRUE;
}

void DestroyStatusLine()
{
    // The watch goes first, since it writes to the text window. Each handle has its own test
    // because creation may have stopped after the text window.
    if (g_hwndWatch != 0)
        WinDestroyWindow(g_hwndWatch);
    if (g_hwndText != 0)
        WinDestroyWindow(g_hwndText);
    g_hwndWatch = 0;
    g_hwndText = 0;
    SetLinkListener(0);
}

void ShowStatusLine(PAPPDATA pAppData, BOOL fShow)
{
    pAppData->fStatusLine = fShow ? 1 : 0;
    if (g_hwndText != 0)
        WinShowWindow(g_hwndText, fShow);
    SaveProfileString(pAppData, KEY_STATUSLINE, fShow ? "1" : "0");
}

void ShowRecordingInStatusLine(const std::string& strPath)
{
    StatusWatch* pWatch = g_hwndWatch ? WatchOf(g_hwndWatch) : nullptr;
    if (!pWatch)
        return;
    pWatch->strRecording = strPath;
    if (pWatch->pAppData)
        Show(*pWatch);
}

void ShowSendingInStatusLine(ULONG iLine, ULONG cLines)
{
    StatusWatch* pWatch = g_hwndWatch ? WatchOf(g_hwndWatch) : nullptr;
    if (!pWatch)
        return;
    pWatch->iSendLine = iLine;
    pWatch->cSendLines = cLines;
    if (pWatch->pAppData)
        Show(*pWatch);
}

void ShowAnswerInStatusLine(long msAnswer)
{
    StatusWatch* pWatch = g_hwndWatch ? WatchOf(g_hwndWatch) : nullptr;
    if (!pWatch)
        return;
    pWatch->msAnswer = msAnswer;
    if (pWatch->pAppData)
        Show(*pWatch);
}

HWND StatusLineWindow()
{
    return g_hwndText;
}
