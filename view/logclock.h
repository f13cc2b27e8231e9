// The wall clock that the log's rows are stamped with.
#pragma once

#include <cstdint>

// The time now in milliseconds since 1970-01-01 UTC. Any thread.
int64_t LogClockNow();

// The slot through which a library linked beside the program may stand in for the clock: filled
// from a static initialiser before main and left alone afterwards. The program fills none.
struct LogClockExtension {
    int64_t (*now)() = nullptr; // any thread
};
LogClockExtension& LogClockExtensions();
