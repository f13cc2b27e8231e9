// The log's wall clock.
#include "view/logclock.h"

#include <chrono>

LogClockExtension& LogClockExtensions()
{
    // Constant initialisation comes before any dynamic initialiser runs, so a pointer stored by
    // one is not reset afterwards.
    static constinit LogClockExtension extension {};
    return extension;
}

int64_t LogClockNow()
{
    if (const auto pfnNow = LogClockExtensions().now)
        return pfnNow();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
