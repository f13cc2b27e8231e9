// Pelmar started as its user starts it, on a private X server, from a directory of its own: the
// program is a link there, so its profile beside it is the benchmark's (as scripts/run.sh does).
#pragma once

#include "bench/flood/startedprogram.h"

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
    bool fTimeStamps = false; // the view shows the time stamps' gutter
};

class PelmarProcess : public StartedProgram {
public:
    explicit PelmarProcess(const PelmarSetup& setup);
};
