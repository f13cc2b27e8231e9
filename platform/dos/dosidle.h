// Waits of the device services that the window thread may make (connecting to a network port),
// during which the window system keeps painting. Internal to the layer.
#pragma once

namespace dosidle {

// Installs the window system's turn: a call that lets it paint and returns within a few
// milliseconds, doing nothing on any thread but the window thread. Called once at start-up.
void SetTurn(void (*pfnTurn)());

// Waits as poll(2) does for events on fd, at most msTimeout, giving the turn its go every
// 10 ms meanwhile. Returns the ready events (nonzero), 0 after the time-out, -1 on an error.
int Wait(int fd, short events, int msTimeout);

} // namespace dosidle
