// Waits of the device services that the window thread may make (connecting to a network port),
// during which the window system keeps painting. Internal to the layer.
#pragma once

namespace dosidle {

// Installs the window system's turn: a call that keeps the windows painting for ms
// milliseconds and returns true, or returns false at once on any thread but the window thread.
// Called at start-up.
void SetTurn(bool (*pfnTurn)(int ms));

// Waits as poll(2) does for events on fd, at most msTimeout, in steps of 10 ms that the turn
// spends painting. Returns the ready events (nonzero), 0 after the time-out, -1 on an error.
int Wait(int fd, short events, int msTimeout);

} // namespace dosidle
