// The log clock's test seam, installed into the program's slot for it.
#include "seams/logclocktest.h"
#include "view/logclock.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<int64_t> g_llFixed { -1 };

int64_t Now()
{
    if (const int64_t llFixed = g_llFixed.load(std::memory_order_relaxed); llFixed >= 0)
        return llFixed;
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const bool g_installed = [] {
    LogClockExtensions().now = Now;
    return true;
}();

} // namespace

void LogTestSetClock(int64_t llMs)
{
    g_llFixed.store(llMs, std::memory_order_relaxed);
}
