// The link's state as the status line shows it, and telling it of changes.
#include "serial/linkstate.h"

#include "platform/dos/doserror.h"
#include "platform/pm/pmwin.h"
#include "serial/link.h"
#include "serial/reconnect.h"

#include <atomic>

namespace {

std::atomic<HWND> g_hwndListener { 0 };
APIRET g_rcLastOpen = NO_ERROR;
bool g_fDisconnected = false;
bool g_fConnecting = false;
bool g_fNotSerial = false;

} // namespace

LinkState QueryLinkState(PAPPDATA pAppData)
{
    if (LinkRetrying())
        return LinkWaitingForPort() ? LinkState::Waiting : LinkState::Retrying;
    if (pAppData->hCom != 0 && pAppData->tidReader != TID_NONE)
        return g_fNotSerial ? LinkState::NotSerial : LinkState::Connected;
    return g_fDisconnected ? LinkState::Disconnected : LinkState::NotOpen;
}

APIRET LastOpenError()
{
    return g_rcLastOpen;
}

void NoteOpenResult(APIRET rc)
{
    g_rcLastOpen = rc;
}

void NoteConnecting(bool fConnecting)
{
    g_fConnecting = fConnecting;
}

bool LinkConnecting()
{
    return g_fConnecting || NetworkTryRunning();
}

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
    if (const HWND hwnd = g_hwndListener; hwnd != 0)
        WinPostMsg(hwnd, UM_LINKCHANGED, 0, 0);
}

void DisconnectLink(PAPPDATA pAppData)
{
    ResetLinkWatch(pAppData);
    StopLink(pAppData);
    g_fDisconnected = true;
    NotifyLinkChanged();
}

void ClearDisconnected()
{
    g_fDisconnected = false;
}

void NoteSerialDevice(bool fSerial)
{
    g_fNotSerial = !fSerial;
}
