// The display's frame clock, as the window layer publishes it for the device reads: a line
// that trickles is handed over when the screen can take its next frame, so that a stream wakes
// the window thread once per frame and its text goes out with that frame. The window layer
// writes it, the device layer reads it, and neither includes the other's headers. Internal to
// the layer.
#pragma once

#include <chrono>

namespace dosframe {

using Clock = std::chrono::steady_clock;

// Until a window presents one: a 60 Hz display.
inline constexpr Clock::duration DEFAULT_PERIOD = std::chrono::microseconds(16667);

// A window has handed a frame to the screen at t; the next one follows period later at the
// earliest. Any thread.
void FramePresented(Clock::time_point t, Clock::duration period);

// The time between frames, as last published.
Clock::duration Period();

// When the screen can take the next frame after text handed over at tHanded: a period after
// the later of tHanded and the last frame presented. Any thread.
Clock::time_point NextFrame(Clock::time_point tHanded);

} // namespace dosframe
