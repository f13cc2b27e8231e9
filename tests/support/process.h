// Other programs for tests: started with arguments and environment of the test's choosing.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Starts the program (found through PATH) with the extra environment settings ("NAME=value")
// on top of the test's own. Output goes to /dev/null when quiet. Returns its pid, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
    bool quiet = true);

// Waits at most the time-out for the process to end; true and its status when it has.
bool WaitForExit(pid_t pid, int* pStatus, std::chrono::milliseconds timeout);

} // namespace testsupport
