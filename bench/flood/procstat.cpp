/*
 * Reads CPU time, memory and I/O counts of a process from its text files under /proc. ReadUsage
 * takes a snapshot, and CpuSecondsBetween subtracts two of them thread by thread.
 */
#include "bench/flood/procstat.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Proc(pid_t pid)
{
    return "/proc/" + std::to_string(pid);
}

// The value after "name:" in a file of such lines, or -1.
long long Field(const std::string& path, const std::string& name)
{
    std::ifstream in(path);
    std::string line;
    // The colon is part of the comparison, so a longer name with the same beginning does not
    // match. stoll skips the blanks and stops at the unit: "VmRSS:   5120 kB" gives 5120.
    while (std::getline(in, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::stoll(line.substr(name.size() + 1));
    return -1;
}

} // namespace

bool ReadUsage(pid_t pid, ProcessUsage* pUsage)
{
    ProcessUsage u;
    // The state's field 2 (the command) may hold spaces; the fields counted from its ")" on.
    std::ifstream stat(Proc(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Searched from the end, since the command may itself contain a ")".
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    // Skips ") ", so the first word read is field 3. Fields 14 and 15 are user and system time:
    // 120 and 30 add up to 150 ticks.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            u.ticks += std::stoll(field);

    std::error_code ec;
    // A thread that ends during the walk yields no number and is left out.
    for (const auto& task : std::filesystem::directory_iterator(Proc(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        long long run = 0;
        if (in >> run)
            u.threadNs[std::stol(task.path().filename().string())] = run;
    }
    if (ec)
        return false;
    u.rssKiB = long(Field(Proc(pid) + "/status", "VmRSS"));
    u.peakKiB = long(Field(Proc(pid) + "/status", "VmHWM"));
    *pUsage = u;
    return u.rssKiB >= 0;
}

double CpuSecondsBetween(const ProcessUsage& before, const ProcessUsage& after)
{
    long long ns = 0;
    // A thread missing from before counts from zero: with {7: 100} before and {7: 150, 8: 30}
    // after, the sum is 80 ns. Threads found only in before add nothing.
    for (const auto& [tid, run] : after.threadNs) {
        const auto it = before.threadNs.find(tid);
        ns += run - (it == before.threadNs.end() ? 0 : it->second);
    }
    return double(ns) / 1e9;
}

long long BytesRead(pid_t pid)
{
    return Field(Proc(pid) + "/io", "rchar");
}
