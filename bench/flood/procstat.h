// What a running process costs, from /proc.
#pragma once

#include <map>
#include <sys/types.h>

struct ProcessUsage {
    std::map<long, long long> threadNs; // each thread's time on a CPU so far (schedstat)
    long long ticks = 0; // user + system time in clock ticks (stat), threads that ended included
    long rssKiB = 0; // resident now (VmRSS)
    long peakKiB = 0; // largest resident size so far (VmHWM)
};

// The process's usage now; false when it cannot be read (the process has gone).
bool ReadUsage(pid_t pid, ProcessUsage* pUsage);

// The CPU seconds the process's threads spent from before to after, to the nanosecond. A
// thread that ended in between (Qt's pooled threads end when idle) takes its last moments along.
double CpuSecondsBetween(const ProcessUsage& before, const ProcessUsage& after);

// How many bytes the process has passed to read calls so far (rchar), or -1.
long long BytesRead(pid_t pid);
