// The command line: [height] [width] of the log.
#pragma once

#include "base/appdata.h"

// Takes argument 1 as the log's line count (100 to 9999) and argument 2 as its width (30 to 999).
// Returns true when it stored at least one value and rejected none; a rejected value has been
// reported with the usage message, and a height stored before it stays in force.
bool ParseCommandLine(int argc, char** argv, PAPPDATA pAppData);
