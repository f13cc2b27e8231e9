// Waits of the device services that the window thread may make (connecting to a network port),
// during which the window system keeps painting. Internal to the layer.
#pragma once

namespace dosidle {

// What the window system's turn did.
enum class Turn { None, Painted, Ending };

// Installs the window system's turn: a call that keeps the windows painting for ms
// milliseconds (Painted), or returns at once: None on any thread but the window thread, Ending
// once the program is to end. Called at start-up.
void SetTurn(Turn (*pfnTurn)(int ms));

// Waits as poll(2) does for events on fd, at most msTimeout, in steps of 10 ms that the turn
// spends painting. Returns the ready events (nonzero), 0 after the time-out, -1 on an error
// (errno EINTR: the program is to end, and nobody waits for the answer any more).
int Wait(int fd, short events, int msTimeout);

} // namespace dosidle
