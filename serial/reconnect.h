// The link's watch: an adapter pulled out and plugged in again. When the reader ends because the
// device went away, "[link lost]" goes into the log, the device is given up, and its name is
// tried again once a second, without a word to the user while it is not there (or another
// program holds it); each try opens on a thread of its own, so that the window thread never
// waits on a host that does not answer. Once it opens, the link starts as StartLink starts it and
// "[link restored]" follows. A start by the user ends the trying, and so does another name.
#pragma once

#include "base/appdata.h"

// Makes sure the watch's window exists, and ends any trying: the start that called it takes
// its place. A try whose open is still running is given up: what it opens is closed when it
// ends. Called by StartLink and DisconnectLink (serial/linkstate.h). Window thread.
void ResetLinkWatch(PAPPDATA pAppData);

// Waits until a try whose open is still running has ended (at most the open's bound, 3 s for a
// network port; the windows keep painting meanwhile), and closes what it opened, so that an open
// that follows does not find the device or the server taken by it. Returns at once when there
// is none. Called by StartLink before its open. Window thread.
void AwaitLinkTry(PAPPDATA pAppData);

// Whether a lost device is being tried again. Window thread.
bool LinkRetrying();

// Whether a try of a lost network port is opening now (a connect takes up to 3 s; a local
// device's open is over at once and is not counted). Window thread.
bool NetworkTryRunning();

// After a start whose open failed because the port was busy or missing: tries its name again
// once a second, as a lost device is, until it opens and the link starts, or a start, a stop
// or another name ends the trying. Does nothing after any other failure. Window thread.
void WaitForPort(PAPPDATA pAppData);

// Whether the trying is WaitForPort's, not a lost link's. Window thread.
bool LinkWaitingForPort();
