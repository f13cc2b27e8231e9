// The link's facts and the windows told of them.
#include "serial/linkfacts.h"

#include "platform/dos/doserror.h"
#include "platform/pm/pmwin.h"

#include <atomic>

namespace {

// Holds the link's state as plain facts that the opening, starting and stopping code sets and
// QueryLinkState and others read back. Setting a fact tells nobody; DisconnectLink, for one, calls
// NotifyLinkChanged after its last change. The window handles are atomic because the reader thread
// loads them too, while the flags below have no lock and rely on staying on the window thread.
std::atomic<HWND> g_hwndListener { 0 };
// The window the reader posts to; 0 while there is none.
std::atomic<HWND> g_hwndWatch { 0 };
APIRET g_rcLastOpen = NO_ERROR;
bool g_fDisconnected = false;
bool g_fConnecting = false;
bool g_fNotSerial = false;
bool g_fRestoring = false;

} // namespace

void SetLinkListener(HWND hwnd)
{
    g_hwndListener = hwnd;
}

void NotifyLinkChanged()
{
    if (const HWND hwnd = g_hwndListener; hwnd != 0)
        WinSendMsg(hwnd, UM_LINKCHANGED, 0, 0);
}

void PostLinkChanged()
{
    // Loaded once, so the handle tested is the one posted to even if the window thread changes the
    // listener in between.
    if (const HWND hwnd = g_hwndListener; hwnd != 0)
        WinPostMsg(hwnd, UM_LINKCHANGED, 0, 0);
}

void SetLinkWatchWindow(HWND hwnd)
{
    g_hwndWatch = hwnd;
}

HWND LinkWatchWindow()
{
    return g_hwndWatch;
}

void ReportLinkLost(HFILE hf)
{
    WinPostMsg(g_hwndWatch, UM_LINKLOST, MPFROMLONG(hf), 0);
}

APIRET LastOpenError()
{
    return g_rcLastOpen;
}

void NoteOpenResult(APIRET rc)
{
    // NO_ERROR is stored too, so an open that works wipes the error of an earlier failure.
    g_rcLastOpen = rc;
}

void NoteConnecting(bool fConnecting)
{
    g_fConnecting = fConnecting;
}

bool StartConnecting()
{
    return g_fConnecting;
}

void NoteDisconnected()
{
    g_fDisconnected = true;
}

bool LinkDisconnected()
{
    return g_fDisconnected;
}

void ClearDisconnected()
{
    g_fDisconnected = false;
}

void NoteSerialDevice(bool fSerial)
{
    // Kept inverted, so the initial false does not mark a link as non-serial before a device was
    // opened.
    g_fNotSerial = !fSerial;
}

bool LinkNotSerial()
{
    return g_fNotSerial;
}

void NoteRestoring(bool fRestoring)
{
    g_fRestoring = fRestoring;
}

bool LinkRestoring()
{
    return g_fRestoring;
}
