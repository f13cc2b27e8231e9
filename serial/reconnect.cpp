// The link's watch: an object window of its own, to which the reader posts and whose timer
// paces the tries, so that everything it does happens on the window thread.
#include "serial/reconnect.h"

#include "platform/dos/dosdevice.h"
#include "platform/pm/pmtimer.h"
#include "platform/pm/pmwin.h"
#include "serial/link.h"
#include "serial/linkstate.h"
#include "serial/port.h"
#include "view/logbuffer.h"

#include <atomic>
#include <string>
#include <string_view>

namespace {

constexpr PCSZ WATCH_CLASS = "PelmarLinkWatch";
constexpr ULONG ID_RETRY = 1;
constexpr ULONG RETRY_INTERVAL = 1000; // milliseconds

// Kept in the watch window's word 0.
struct LinkWatch {
    PAPPDATA pAppData = nullptr;
    bool fRetrying = false;
    std::string strDevice; // the name that went away
};

// The window the reader posts to; 0 while there is none.
std::atomic<HWND> g_hwndWatch { 0 };

LinkWatch* WatchOf(HWND hwnd)
{
    return static_cast<LinkWatch*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

std::string DeviceName(PAPPDATA pAppData)
{
    return pAppData->pszDevice ? pAppData->pszDevice : "";
}

void StopRetrying(HWND hwnd, LinkWatch& watch)
{
    watch.fRetrying = false;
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

// Locking: as OnLinkLost.
void OnRetry(HWND hwnd, LinkWatch& watch)
{
    PAPPDATA pAppData = watch.pAppData;
    if (!watch.fRetrying || LinkStarting())
        return;
    if (DeviceName(pAppData) != watch.strDevice) {
        StopRetrying(hwnd, watch);
        return;
    }
    if (pAppData->hCom != 0 || pAppData->tidReader != TID_NONE)
        StopLink(pAppData);
    // Missing, not ready or held by another program: not back yet.
    HFILE hf = 0;
    if (TryOpenPort(pAppData, &hf) != NO_ERROR)
        return;
    StopRetrying(hwnd, watch);
    if (StartOpenedLink(pAppData, hf))
        AppendNotice(pAppData, "[link restored]");
}

MRESULT LinkWatchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_CREATE:
        WinSetWindowPtr(hwnd, QWL_USER, new LinkWatch);
        return 0;
    case WM_DESTROY: {
        HWND hwndExpected = hwnd;
        g_hwndWatch.compare_exchange_strong(hwndExpected, 0);
        delete WatchOf(hwnd);
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        return 0;
    }
    case UM_LINKLOST:
        if (LinkWatch* pWatch = WatchOf(hwnd); pWatch && pWatch->pAppData)
            OnLinkLost(hwnd, *pWatch, HFILE(LONGFROMMP(mp1)));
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
    HWND hwnd = g_hwndWatch;
    if (hwnd == 0 || !WinIsWindow(pAppData->hab, hwnd)) {
        if (!WinRegisterClass(pAppData->hab, WATCH_CLASS, LinkWatchProc, 0, sizeof(PVOID)))
            return;
        hwnd = WinCreateWindow(
            HWND_OBJECT, WATCH_CLASS, "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
        if (hwnd == 0)
            return; // the link runs without a watch
        g_hwndWatch = hwnd;
    }
    LinkWatch* pWatch = WatchOf(hwnd);
    pWatch->pAppData = pAppData;
    StopRetrying(hwnd, *pWatch);
}

void ReportLinkLost(HFILE hf)
{
    WinPostMsg(g_hwndWatch, UM_LINKLOST, MPFROMLONG(hf), 0);
}

bool LinkRetrying()
{
    const HWND hwnd = g_hwndWatch;
    const LinkWatch* pWatch = hwnd != 0 ? WatchOf(hwnd) : nullptr;
    return pWatch && pWatch->fRetrying;
}
