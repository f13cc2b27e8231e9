// A probe through which a program outside the process (a benchmark) watches what reaches the
// screen. When the environment variable PMPROBE_FD names an open descriptor at WinInitialize,
// one line is written to it for each of these events, NS being the steady clock
// (CLOCK_MONOTONIC) in nanoseconds:
//   "text NS BYTES"  a frame that holds drawn text containing PMPROBE_TEXT has been handed to the
//                    screen; BYTES is that text from PMPROBE_TEXT to the end of the drawing
//   "answer NS"      the screen has caught up with an input event (wheel, key, mouse button):
//                    the program has had the messages it posted, and the frame after that has
//                    been handed over, or there was nothing new to show
// Without PMPROBE_FD nothing is watched. Called by the window system's extension points
// (pmseams.cpp), on the window thread.
#pragma once

#include "platform/os2def.h"

#include <string_view>

namespace pmseams {

// Reads the environment and starts watching.
void StartProbe();
void StopProbe();

// The text whose drawing is reported, empty when none is watched.
std::string_view ProbeText();

// A program-painted window has handed a frame to the screen; watched is the drawing of the
// watched text it holds, empty when none.
void ProbeFramePresented(std::string_view watched);

// Every message posted before the probe's queue mark has been handed out.
void ProbeMarkReached();

} // namespace pmseams
