// The link's watch: an object window of its own, to which the reader posts and whose timer
// paces the tries, so that everything it decides happens on the window thread. Each try's open
// runs on a thread of its own, at most one at a time: a network host that does not answer takes
// up to the connect bound, and a sick USB adapter's driver may take as long in its open, while
// typed keys and posted messages must not wait for either.
#include "serial/reconnect.h"

#include "platform/dos/dosdevice.h"
#include "platform/dos/dosthread.h"
#include "platform/pm/pmtimer.h"
#include "platform/pm/pmwait.h"
#include "platform/pm/pmwin.h"
#include "serial/link.h"
#include "serial/linkfacts.h"
#include "serial/port.h"
#include "view/logbuffer.h"
#include "view/recorder.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr PCSZ WATCH_CLASS = "PelmarLinkWatch";
constexpr ULONG ID_RETRY = 1;
constexpr ULONG RETRY_INTERVAL = 1000; // milliseconds
constexpr ULONG TRY_STACK = 65536;
constexpr ULONG AWAIT_STEP = 10; // milliseconds of painting between looks at the try

// Posted by a try's thread to the watch when its open is over: mp1 is the try's number.
constexpr ULONG UM_TRYDONE = 0x1013;

// One try's open, shared by the watch and the try's thread: the thread fills in the result
// before it posts UM_TRYDONE; the watch reads it once the thread has ended, and frees it.
struct LinkTry {
    std::string strDevice;
    HWND hwndWatch = 0;
    ULONG ulNumber = 0;
    HFILE hf = 0;
    APIRET rc = NO_ERROR;
};

// Kept in the watch window's word 0.
struct LinkWatch {
    PAPPDATA pAppData = nullptr;
    bool fRetrying = false;
    bool fWaiting = false; // the name has not opened since the start, rather than gone away
    std::string strDevice; // the name that went away
    LinkTry* pTry = nullptr; // the try in flight, if any
    TID tidTry = TID_NONE;
    bool fTryWanted = false; // false once a start, a stop or another name has overtaken it
    ULONG ulTries = 0; // numbers the tries, so that a late UM_TRYDONE is known as such
};

LinkWatch* WatchOf(HWND hwnd)
{
    return static_cast<LinkWatch*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

std::string DeviceName(PAPPDATA pAppData)
{
    return pAppData->pszDevice ? pAppData->pszDevice : "";
}

// rfc2217://HOST:PORT or tcp://HOST:PORT: a connect that may take its whole bound.
bool IsNetworkPort(const std::string& strDevice)
{
    return strDevice.find("://") != std::string::npos;
}

void TryThread(void* pv)
{
    auto* pTry = static_cast<LinkTry*>(pv);
    pTry->rc = OpenDevice(pTry->strDevice.c_str(), &pTry->hf);
    WinPostMsg(pTry->hwndWatch, UM_TRYDONE, MPFROMLONG(pTry->ulNumber), 0);
}

// Takes the ended try's result off the watch. Returns it; the caller owns it.
std::unique_ptr<LinkTry> TakeTry(LinkWatch& watch)
{
    TID tid = watch.tidTry;
    DosWaitThread(&tid, DCWW_WAIT); // the thread has posted its result and is ending
    std::unique_ptr<LinkTry> pTry(watch.pTry);
    watch.pTry = nullptr;
    watch.tidTry = TID_NONE;
    watch.fTryWanted = false;
    return pTry;
}

// Closes what an unwanted try opened.
void ThrowAway(const LinkTry& linkTry)
{
    if (linkTry.rc == NO_ERROR)
        DosClose(linkTry.hf);
}

void StopRetrying(HWND hwnd, LinkWatch& watch)
{
    watch.fRetrying = false;
    watch.fWaiting = false;
    watch.fTryWanted = false; // its result is closed when it comes
    WinStopTimer(watch.pAppData->hab, hwnd, ID_RETRY);
    NotifyLinkChanged();
}

// Locking: takes the log lock for the notice only; StopLink comes after it is given back.
void OnLinkLost(HWND hwnd, LinkWatch& watch, HFILE hf)
{
    PAPPDATA pAppData = watch.pAppData;
    // A restart since the reader posted has put another handle in its place.
    if (watch.fRetrying || hf == 0 || hf != pAppData->hCom)
        return;
    AppendNotice(pAppData, "[link lost]");
    RecordEvent("[link lost]");
    watch.fRetrying = true;
    watch.strDevice = DeviceName(pAppData);
    WinStartTimer(pAppData->hab, hwnd, ID_RETRY, RETRY_INTERVAL);
    // The device is given up at once: while its old node is held open, an adapter plugged in
    // again gets another name (ttyUSB1). During a start the first try does it instead.
    if (!LinkStarting())
        StopLink(pAppData); // which tells the status line
    else
        NotifyLinkChanged();
}

// Starts a try of the lost device's name, unless one is still in flight.
void OnRetry(HWND hwnd, LinkWatch& watch)
{
    PAPPDATA pAppData = watch.pAppData;
    if (!watch.fRetrying || LinkStarting() || watch.pTry)
        return;
    if (DeviceName(pAppData) != watch.strDevice) {
        StopRetrying(hwnd, watch);
        return;
    }
    // Before the open: the ended reader's handle would make the exclusive open fail for good.
    if (pAppData->hCom != 0 || pAppData->tidReader != TID_NONE)
        StopLink(pAppData);
    auto* pTry = new (std::nothrow) LinkTry { watch.strDevice, hwnd, ++watch.ulTries };
    const TID tid = pTry ? BeginThread(TryThread, TRY_STACK, pTry) : TID_FAILED;
    if (tid == TID_FAILED) {
        delete pTry; // tried again at the next tick
        return;
    }
    watch.pTry = pTry;
    watch.tidTry = tid;
    watch.fTryWanted = true;
    if (IsNetworkPort(pTry->strDevice))
        NotifyLinkChanged(); // "connecting..."
}

// A try's open is over. Missing, not ready or held by another program: not back yet.
// Locking: as OnLinkLost.
void OnTryDone(HWND hwnd, LinkWatch& watch, ULONG ulNumber)
{
    if (!watch.pTry || watch.pTry->ulNumber != ulNumber)
        return; // awaited and closed by a start meanwhile
    const bool fWanted = watch.fTryWanted;
    const std::unique_ptr<LinkTry> pTry = TakeTry(watch);
    if (IsNetworkPort(pTry->strDevice))
        NotifyLinkChanged(); // no longer "connecting..."
    PAPPDATA pAppData = watch.pAppData;
    // The user may have started, stopped or renamed the link while the open ran, or a start
    // further up the stack may be showing a box: the handle is not the watch's to use then.
    if (!fWanted || !watch.fRetrying || LinkStarting() || DeviceName(pAppData) != pTry->strDevice
        || pAppData->hCom != 0 || pAppData->tidReader != TID_NONE) {
        ThrowAway(*pTry);
        return;
    }
    NoteTryResult(pTry->rc);
    if (pTry->rc != NO_ERROR)
        return;
    // A port that was never there has nothing to be restored.
    const bool fWaited = watch.fWaiting;
    StopRetrying(hwnd, watch);
    NoteRestoring(true);
    const ULONG ulStarted = StartOpenedLink(pAppData, pTry->hf);
    NoteRestoring(false);
    if (ulStarted && !fWaited) {
        AppendNotice(pAppData, "[link restored]");
        RecordEvent("[link restored]");
    }
}

MRESULT LinkWatchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE:
        WinSetWindowPtr(hwnd, QWL_USER, new LinkWatch);
        return 0;
    case WM_DESTROY: {
        if (LinkWatchWindow() == hwnd)
            SetLinkWatchWindow(0);
        // The program's end: the try's thread must not outlive the layer it calls.
        if (LinkWatch* pWatch = WatchOf(hwnd); pWatch && pWatch->pTry)
            ThrowAway(*TakeTry(*pWatch));
        delete WatchOf(hwnd);
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        return 0;
    }
    case UM_LINKLOST:
        if (LinkWatch* pWatch = WatchOf(hwnd); pWatch && pWatch->pAppData)
            OnLinkLost(hwnd, *pWatch, HFILE(LONGFROMMP(mp1)));
        return 0;
    case UM_TRYDONE:
        if (LinkWatch* pWatch = WatchOf(hwnd); pWatch && pWatch->pAppData)
            OnTryDone(hwnd, *pWatch, ULONG(LONGFROMMP(mp1)));
        return 0;
    case WM_TIMER:
        if (LinkWatch* pWatch = WatchOf(hwnd); pWatch && pWatch->pAppData && mp1 == ID_RETRY)
            OnRetry(hwnd, *pWatch);
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void ResetLinkWatch(PAPPDATA pAppData)
{
    HWND hwnd = LinkWatchWindow();
    if (hwnd == 0 || !WinIsWindow(pAppData->hab, hwnd)) {
        if (!WinRegisterClass(pAppData->hab, WATCH_CLASS, LinkWatchProc, 0, sizeof(PVOID)))
            return;
        hwnd = WinCreateWindow(
            HWND_OBJECT, WATCH_CLASS, "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
        if (hwnd == 0)
            return; // the link runs without a watch
        SetLinkWatchWindow(hwnd);
    }
    LinkWatch* pWatch = WatchOf(hwnd);
    pWatch->pAppData = pAppData;
    StopRetrying(hwnd, *pWatch);
}

void AwaitLinkTry(PAPPDATA pAppData)
{
    const HWND hwnd = LinkWatchWindow();
    LinkWatch* pWatch = hwnd != 0 ? WatchOf(hwnd) : nullptr;
    if (!pWatch || !pWatch->pTry)
        return;
    // Bounded by the open's own bound; the windows keep painting meanwhile, as during the
    // start's own connect.
    for (;;) {
        TID tid = pWatch->tidTry;
        if (DosWaitThread(&tid, DCWW_NOWAIT) != ERROR_THREAD_NOT_TERMINATED)
            break;
        WinWaitPainting(pAppData->hab, AWAIT_STEP);
    }
    ThrowAway(*TakeTry(*pWatch));
}

bool NetworkTryRunning()
{
    const HWND hwnd = LinkWatchWindow();
    const LinkWatch* pWatch = hwnd != 0 ? WatchOf(hwnd) : nullptr;
    return pWatch && pWatch->pTry && IsNetworkPort(pWatch->pTry->strDevice);
}

void WaitForPort(PAPPDATA pAppData)
{
    switch (LastOpenError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_OPEN_FAILED:
    case ERROR_NOT_READY:
        break;
    default:
        return; // a name that cannot work, a network failure, a denied permission
    }
    const HWND hwnd = LinkWatchWindow();
    LinkWatch* pWatch = hwnd != 0 ? WatchOf(hwnd) : nullptr;
    if (!pWatch || DeviceName(pAppData).empty() || pAppData->hCom != 0)
        return;
    pWatch->pAppData = pAppData;
    pWatch->fRetrying = true;
    pWatch->fWaiting = true;
    pWatch->strDevice = DeviceName(pAppData);
    WinStartTimer(pAppData->hab, hwnd, ID_RETRY, RETRY_INTERVAL);
    NotifyLinkChanged();
}

bool LinkWaitingForPort()
{
    const HWND hwnd = LinkWatchWindow();
    const LinkWatch* pWatch = hwnd != 0 ? WatchOf(hwnd) : nullptr;
    return pWatch && pWatch->fRetrying && pWatch->fWaiting;
}

bool LinkRetrying()
{
    const HWND hwnd = LinkWatchWindow();
    const LinkWatch* pWatch = hwnd != 0 ? WatchOf(hwnd) : nullptr;
    return pWatch && pWatch->fRetrying;
}
