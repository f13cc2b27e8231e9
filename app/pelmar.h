// The program: start-up, message loop and shutdown.
#pragma once

#include "base/appdata.h"

inline constexpr PCSZ PROGRAM_NAME = "Pelmar";

// Runs Pelmar on the calling thread and returns its exit code: 0 after a normal end, 1 when
// the window system, the queue, the frame or the profile cannot be set up.
int RunPelmar(int argc, char** argv);
