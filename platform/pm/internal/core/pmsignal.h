// The signals that end the program from outside: a logout, a closed terminal, Ctrl-C in the
// shell, a service manager stopping the session. Internal to platform/pm.
#pragma once

namespace pm {

// Called by WinInitialize once the application object exists. From then on SIGTERM, SIGINT and
// SIGHUP post WM_QUIT to the window thread's queue, so that the program ends through its own
// shutdown; a second one, while that shutdown is still under way, releases the device locks
// and ends the process at once. A signal ignored when the program started stays ignored.
// SIGPIPE is ignored for good: a write to a pipe without a reader fails instead of killing.
// The three handlers are taken back when the application object goes. Window thread.
void WatchEndSignals();

// Ends the program as an end signal does: WM_QUIT is posted, and boxes and dialogs open now, and
// painting waits, end at once. Window thread.
void EndProgram();

} // namespace pm
