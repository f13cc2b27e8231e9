// Pelmar started as its user starts it, on a private X server, from a directory of its own: the
// program is a link there, so its profile beside it is the benchmark's (as scripts/run.sh does).
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

struct PelmarSetup {
    std::string program; // the built program
    std::string device; // the line it opens
    unsigned long ulLines;
    unsigned long ulWidth;
    std::string display; // the X server
    int probeFd; // where the window layer's probe reports go
    std::string probeText; // the text whose drawing the probe reports
};

class PelmarProcess {
public:
    explicit PelmarProcess(const PelmarSetup& setup);
    // Ends the program (SIGTERM, then SIGKILL) and removes its directory.
    ~PelmarProcess();
    PelmarProcess(const PelmarProcess&) = delete;
    PelmarProcess& operator=(const PelmarProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Whether the program still runs; once it has ended it is reaped.
    bool running();
    // What the program wrote to its standard error so far.
    std::string errors() const;

private:
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    bool m_ended = false;
};
