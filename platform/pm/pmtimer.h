// Timers of a window: each one posts WM_TIMER to its window at its interval.
// Window thread only.
#pragma once

#include "platform/os2def.h"

inline constexpr ULONG WM_TIMER = 0x0024; // mp1: the timer's id

// Starts timer idTimer (nonzero; ids are per window) of hwnd, which then receives WM_TIMER every
// dtTimeout milliseconds; a timer that runs already starts its interval afresh with the new
// length. While one WM_TIMER of a timer waits in the queue no second one is posted, so a busy
// window thread never finds a flood of them. The timer ends with its window. Returns idTimer,
// or 0 (nothing started) for a bad anchor block, window or id.
// Locking: each tick takes the queue's lock to look for a waiting WM_TIMER.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);

// Stops the timer and drops its WM_TIMER if one is still queued. Returns FALSE when there was
// no such timer.
// Locking: takes the queue's lock.
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);
