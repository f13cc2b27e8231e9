// Ending a program the benchmark started, as its user would.
#pragma once

#include <functional>
#include <sys/types.h>

// SIGTERM to the child (to its whole process group with fGroup), up to 5 s for it to go, then
// SIGKILL and the wait for it. running() says whether it is still there (and reaps it once gone).
void EndChild(pid_t pid, bool fGroup, const std::function<bool()>& running);
