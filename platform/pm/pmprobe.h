// A probe through which a program outside the process (a benchmark) watches what reaches the
// screen. When the environment variable PMPROBE_FD names an open descriptor, the layer writes one
// line to it for each of these events, NS being the steady clock (CLOCK_MONOTONIC) in
// nanoseconds:
//   "text NS BYTES"  a frame that holds drawn text containing PMPROBE_TEXT has been handed to the
//                    screen; BYTES is that text from PMPROBE_TEXT to the end of the drawing
//   "answer NS"      the screen has caught up with an input event (wheel, key, mouse button):
//                    the program has had the messages it posted, and the frame after that has
//                    been handed over, or there was nothing new to show
// Without PMPROBE_FD nothing is watched and nothing costs anything. Internal to platform/pm.
#pragma once

#include "platform/os2def.h"

#include <string_view>

namespace pm {

// Posted to the queue itself behind the messages an input event posted; the queue hands it to
// ProbeMarkerReached instead of to the program.
inline constexpr ULONG PROBE_MARKER = 0x0FFE;

// Reads the environment and starts watching. Called by WinInitialize, after the application
// object exists.
void StartProbe();
// Stops watching. Called by WinTerminate.
void StopProbe();

// The text whose drawing is reported, empty when none is watched.
std::string_view ProbeText();

// A program-painted window has handed a frame to the screen; watched is the drawing of the
// watched text it holds, empty when none. Window thread.
void ProbeFramePresented(std::string_view watched);

// Every message posted before PROBE_MARKER has been handed out. Window thread.
void ProbeMarkerReached();

} // namespace pm
