// Another terminal program, started on the private X server from a directory of its own (its
// home, so that no user's settings reach it), with all the processes it starts for its line.
#pragma once

#include "bench/flood/startedprogram.h"

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class PeerProcess : public StartedProgram {
public:
    // argv[0] is looked up in PATH; files (name, content) are put in its home first. It runs in
    // a process group of its own, so that its end takes what it started along.
    PeerProcess(const std::vector<std::string>& argv, const std::string& display,
        const std::vector<std::pair<std::string, std::string>>& files);
    // The program and every process below it, for their CPU time.
    std::vector<pid_t> pids() const;
};
