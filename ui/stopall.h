// The emergency stop: the Pause key and "Stop All (power off)" send the station's power-off
// command at once. Window thread only.
#pragma once

#include "base/appdata.h"

// Drops what a paste has not typed yet, ends a file being sent, and sends "." as a command line of
// its own through the character path (echoed, recorded, with LF after CR when set); a half-typed
// line waits and is typed again after it. Of the keys typed during a break and held behind it,
// those up to the last that sends a command (Enter, a command key, a paste) are dropped, as a
// paste's lines are, and the log says how many commands that were.
void StopAll(PAPPDATA pAppData);

// WM_CHAR: a key that comes after a break's end and before its UM_BREAKOVER was typed while the
// break ran. It is held, so that a stop among such keys goes first: Pause stops at once. Returns
// whether the key was taken (held, or the stop); a key that a paste types, a release and a held
// key handed back are not.
bool HoldKeyBehindBreak(PAPPDATA pAppData, MPARAM mp1, MPARAM mp2);

// UM_BREAKOVER, before it is counted: the held keys go to hwndClient in their order.
void ReleaseKeysHeldBehindBreak(PAPPDATA pAppData);
