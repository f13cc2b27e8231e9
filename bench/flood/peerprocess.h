// Another terminal program, started on the private X server from a directory of its own (its
// home, so that no user's settings reach it), with all the processes it starts for its line.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class PeerProcess {
public:
    // argv[0] is looked up in PATH; files (name, content) are put in its home first.
    PeerProcess(const std::vector<std::string>& argv, const std::string& display,
        const std::vector<std::pair<std::string, std::string>>& files);
    // Ends the program and what it started (SIGTERM, then SIGKILL) and removes its directory.
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool running();
    // The program and every process below it, for their CPU time.
    std::vector<pid_t> pids() const;
    // What the program wrote to its standard error so far.
    std::string errors() const;

private:
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    bool m_ended = false;
};
