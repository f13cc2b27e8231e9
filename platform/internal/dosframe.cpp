#include "platform/internal/dosframe.h"

#include <algorithm>
#include <atomic>

namespace dosframe {

namespace {

// Two words, each read whole: a reader that sees a new time with the old period (or the
// reverse) waits one frame of the old kind, which is harmless.
std::atomic<Clock::rep> g_presented { Clock::time_point().time_since_epoch().count() };
std::atomic<Clock::rep> g_period { DEFAULT_PERIOD.count() };

} // namespace

void FramePresented(Clock::time_point t, Clock::duration period)
{
    g_presented.store(t.time_since_epoch().count(), std::memory_order_relaxed);
    g_period.store(
        period.count() > 0 ? period.count() : DEFAULT_PERIOD.count(), std::memory_order_relaxed);
}

Clock::duration Period()
{
    return Clock::duration(g_period.load(std::memory_order_relaxed));
}

Clock::time_point NextFrame(Clock::time_point tHanded)
{
    const Clock::time_point presented(Clock::duration(g_presented.load(std::memory_order_relaxed)));
    return std::max(tHanded, presented) + Period();
}

} // namespace dosframe
