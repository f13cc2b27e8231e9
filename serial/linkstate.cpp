// The link as the user drives it, and its state as the status line shows it.
#include "serial/linkstate.h"

#include "serial/link.h"
#include "serial/port.h"
#include "serial/reconnect.h"

LinkState QueryLinkState(PAPPDATA pAppData)
{
    if (LinkRetrying())
        return LinkWaitingForPort() ? LinkState::Waiting : LinkState::Retrying;
    if (pAppData->hCom != 0 && pAppData->tidReader != TID_NONE)
        return LinkNotSerial() ? LinkState::NotSerial : LinkState::Connected;
    return LinkDisconnected() ? LinkState::Disconnected : LinkState::NotOpen;
}

bool LinkConnecting()
{
    return StartConnecting() || NetworkTryRunning();
}

void DisconnectLink(PAPPDATA pAppData)
{
    ResetLinkWatch(pAppData);
    StopLink(pAppData);
    NoteDisconnected();
    NotifyLinkChanged();
}

ULONG StartLink(PAPPDATA pAppData)
{
    const LinkStartScope starting;
    // A start the user asked for takes the place of trying a lost device again.
    ResetLinkWatch(pAppData);
    ClearDisconnected();
    // Also after a reader that ended by itself: its handle is still open, and the exclusive open
    // below would fail on it for good.
    if (pAppData->tidReader != TID_NONE || pAppData->hCom != 0)
        StopLink(pAppData);
    // A try of the watch's still opening would hold the device, or the server's one connection.
    AwaitLinkTry(pAppData);

    // "connecting..." while the open runs (a network port's takes up to 3 s), never the last
    // open's error; OpenPort's result ends it.
    NoteConnecting(true);
    NotifyLinkChanged();
    HFILE hf = OpenPort(pAppData);
    if (hf == HFILE_INVALID)
        return 0;
    return StartOpenedLink(pAppData, hf);
}
