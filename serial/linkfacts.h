// What the parts of the link note about it for whoever shows its state, and the two windows they
// tell: the listener, told of every change, and the link's watch, told when a device went away.
// The floor of serial/ that the others stand on: it only records and posts, and calls none of
// them.
#pragma once

#include "base/appdata.h"

// Sent or posted to the listener (WM_USER + 0x30) after every change of the link's state.
inline constexpr ULONG UM_LINKCHANGED = 0x1030;

// Posted by the reader to the watch's own window (WM_USER + 0x10, apart from the view's
// messages): mp1 is the handle whose reads failed.
inline constexpr ULONG UM_LINKLOST = 0x1010;

// The window that is told of changes, 0 for none. Window thread.
void SetLinkListener(HWND hwnd);

// Tells the listener at once that the link's state may have changed, so that it shows before
// a slow step that follows (a break). Window thread.
void NotifyLinkChanged();

// The same from any thread, by a posted message.
void PostLinkChanged();

// The link's watch window (serial/reconnect.h), 0 while there is none. Window thread; read by
// the reader too.
void SetLinkWatchWindow(HWND hwnd);
HWND LinkWatchWindow();

// Tells the watch that the reads of hf failed because the device went away. Reader thread.
// Locking: none; the watch appends "[link lost]" to the log later, on the window thread.
void ReportLinkLost(HFILE hf);

// The error number of the last open of the device that failed, 0 after one that worked.
// Window thread.
APIRET LastOpenError();

// Records the result of an open of the device. Window thread.
void NoteOpenResult(APIRET rc);

// Marks a start's open of the device as running, or over, and tells whether one runs.
// Window thread.
void NoteConnecting(bool fConnecting);
bool StartConnecting();

// The user stopped the link, and whether it is stopped so. Window thread.
void NoteDisconnected();
bool LinkDisconnected();

// Clears the Disconnected mark; called by every start. Window thread.
void ClearDisconnected();

// Records whether the device the link has opened knows serial requests; a start that opens a
// device sets it. Window thread.
void NoteSerialDevice(bool fSerial);
bool LinkNotSerial();

// While the watch starts the link it has found again (StartOpenedLink under its try).
// Window thread.
void NoteRestoring(bool fRestoring);
bool LinkRestoring();
