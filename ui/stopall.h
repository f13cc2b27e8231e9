// The emergency stop: the Pause key and "Stop All (power off)" send the station's power-off
// command at once. Window thread only.
#pragma once

#include "app/appdata.h"

// Drops what a paste has not typed yet, ends a file being sent, and sends "." as a command line of
// its own through the character path (echoed, recorded, with LF after CR when set); a half-typed
// line waits and is typed again after it.
void StopAll(PAPPDATA pAppData);
