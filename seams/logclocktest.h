// Test seam of the log's wall clock: lets a test stamp the log's rows with times of its choosing.
// Only tests and benchmarks link it.
#pragma once

#include <cstdint>

// From now on the log's clock reads llMs (milliseconds since 1970 UTC) until it is set again;
// a negative value gives the real clock back. Any thread.
void LogTestSetClock(int64_t llMs);
