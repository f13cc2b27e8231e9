// A private X server for the benchmarks that need a real screen.
#pragma once

#include <string>
#include <sys/types.h>

// Starts Xvfb (1024 x 768, 24 bits) on a display it picks itself and sets *pDisplay to its name
// (":N"). Returns its pid, or -1 when it cannot be started or does not report its display.
pid_t StartXvfb(std::string* pDisplay);

// Ends a server that StartXvfb started.
void StopXvfb(pid_t pid);
