// The simulator's I/O loop: bytes from the pty master go through the station, its replies go
// back, until the simulator is told to stop.
#pragma once

#include "sim/bytelog.h"
#include "sim/pty.h"
#include "sim/station.h"

#include <sys/types.h>

namespace sim {

struct ServeContext {
    Pty* pty = nullptr;
    Station* station = nullptr;
    ByteLog* log = nullptr;
    int signalFd = -1; // readable when SIGTERM, SIGINT or SIGHUP has arrived
    pid_t parent = 0; // the loop ends when the process is no longer this one's child
    bool quiet = false; // no notes on stderr
    int delayMs = 0; // each reply goes out this long after the bytes that called for it
};

// Serves the line until a stop signal arrives or the parent has gone. Returns the exit status:
// 0 for those, 1 when the line itself fails.
int Serve(const ServeContext& context);

} // namespace sim
