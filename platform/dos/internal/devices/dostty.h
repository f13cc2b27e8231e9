// termios for the device services: the calls, and small pure functions that build line
// settings on a termios value. Internal to the layer.
#pragma once

#include "platform/os2def.h"

#include <termios.h>

namespace dostty {

int TcGetAttr(int fd, termios* pt);
int TcSetAttr(int fd, const termios& t); // at once
int TcFlush(int fd, int queue);

// Gives the output queue at most msMax to drain, then discards what is left. A line whose
// handshake holds the output (CTS held off, a stalled adapter) would otherwise hold a break,
// which waits for the queue without a limit, and a close, which waits up to the driver's
// closing_wait (30 s for a UART). Returns whether the queue drained by itself.
bool DrainOrDiscardOutput(int fd, int msMax);

// Raw bytes in both directions, no modem control lines, the receiver on. VMIN 1 makes an empty
// non-blocking read fail with EAGAIN, so that a read of 0 bytes means a hang-up.
void MakeRaw(termios& t);

// Data bits 5-8, parity 0 none, 1 odd, 2 even, 3 mark, 4 space, stop bits 0 one, 1 one and a
// half, 2 two. False, with t unchanged, for a value out of range.
bool SetLineControl(termios& t, BYTE bDataBits, BYTE bParity, BYTE bStopBits);

// Whether the data format (size, parity, stop bits) of both is the same.
bool SameLineControl(const termios& a, const termios& b);

// RTS/CTS flow control on or off.
void SetHardwareHandshake(termios& t, bool fOn);
bool HasHardwareHandshake(const termios& t);

} // namespace dostty
