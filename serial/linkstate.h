// The link as the user drives it: started, stopped, and what it is doing for the status line
// (connected, trying a lost device again, stopped by the user, or not open and why). Changes
// are told to one listening window by a posted message, so that it can show them at once
// without polling (serial/linkfacts.h). The top floor of serial/.
#pragma once

#include "base/appdata.h"
#include "serial/linkfacts.h"

enum class LinkState {
    Connected, // the device is open and a reader runs
    Retrying, // the device went away and is tried again once a second
    Disconnected, // the user stopped the link
    NotOpen, // the last start failed, or nothing was started yet
    NotSerial, // open with a reader, but the device knows no serial requests (/dev/null)
    Waiting, // the port was busy or missing at start and is tried again once a second
};

// The link's state now. Window thread.
LinkState QueryLinkState(PAPPDATA pAppData);

// Whether an open of the device is running: a start's, or a try of a lost network port's; the
// status line then says "connecting..." rather than the last open's error. Window thread.
bool LinkConnecting();

// Stops the link and closes the device until the next start, and ends any trying of a lost
// device; the state is then Disconnected. Window thread.
void DisconnectLink(PAPPDATA pAppData);

// Stops a running reader, opens the device, starts a new reader and, for a character device,
// configures the line, sends a break and posts the init string to hwndClient. Returns 1 when the
// device was opened and a reader started, else 0 (already reported); fLineSet tells whether it
// was a serial device whose line was set up without a failure. Window thread.
// Locking: as StopLink; the reader it starts takes the log lock for each block it appends.
ULONG StartLink(PAPPDATA pAppData);
