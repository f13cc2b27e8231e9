// What the link is doing, for the status line: connected, trying a lost device again, stopped
// by the user, or not open and why. Changes are told to one listening window by a posted
// message, so that it can show them at once without polling.
#pragma once

#include "app/appdata.h"

enum class LinkState {
    Connected, // the device is open and a reader runs
    Retrying, // the device went away and is tried again once a second
    Disconnected, // the user stopped the link
    NotOpen, // the last start failed, or nothing was started yet
    NotSerial, // open with a reader, but the device knows no serial requests (/dev/null)
    Waiting, // the port was busy or missing at start and is tried again once a second
};

// Sent or posted to the listener (WM_USER + 0x30) after every change of the link's state.
inline constexpr ULONG UM_LINKCHANGED = 0x1030;

// The link's state now. Window thread.
LinkState QueryLinkState(PAPPDATA pAppData);

// The error number of the last open of the device that failed, 0 after one that worked.
// Window thread.
APIRET LastOpenError();

// Records the result of an open of the device. Window thread.
void NoteOpenResult(APIRET rc);

// Marks a start's open of the device as running, or over. Window thread.
void NoteConnecting(bool fConnecting);

// Whether an open of the device is running: a start's, or a try of a lost network port's; the
// status line then says "connecting..." rather than the last open's error. Window thread.
bool LinkConnecting();

// The window that is told of changes, 0 for none. Window thread.
void SetLinkListener(HWND hwnd);

// Tells the listener at once that the link's state may have changed, so that it shows before
// a slow step that follows (a break). Window thread.
void NotifyLinkChanged();

// The same from any thread, by a posted message.
void PostLinkChanged();

// Stops the link and closes the device until the next start, and ends any trying of a lost
// device; the state is then Disconnected. Window thread.
void DisconnectLink(PAPPDATA pAppData);

// Clears the Disconnected mark; called by every start. Window thread.
void ClearDisconnected();

// Records whether the device the link has opened knows serial requests; a start that opens a
// device sets it. Window thread.
void NoteSerialDevice(bool fSerial);
