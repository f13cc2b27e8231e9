// What a running process costs, from /proc.
#pragma once

#include <sys/types.h>

struct ProcessUsage {
    double cpuSeconds = 0; // time on a CPU, all threads (schedstat, in nanoseconds)
    long long ticks = 0; // user + system time in clock ticks (stat), threads that ended included
    long rssKiB = 0; // resident now (VmRSS)
    long peakKiB = 0; // largest resident size so far (VmHWM)
};

// The process's usage now; false when it cannot be read (the process has gone).
bool ReadUsage(pid_t pid, ProcessUsage* pUsage);

// How many bytes the process has passed to read calls so far (rchar), or -1.
long long BytesRead(pid_t pid);
