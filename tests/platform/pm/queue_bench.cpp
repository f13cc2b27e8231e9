// How fast a posted message reaches its window, and what an idle message loop costs.
#include "platform/pm/pmwin.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr ULONG UM_STAMP = WM_USER;
constexpr ULONG UM_STOP = WM_USER + 1;

MRESULT NullProc(HWND, ULONG, MPARAM, MPARAM)
{
    return 0;
}

struct Session {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND hwnd = 0;
    Session()
    {
        WinRegisterClass(hab, "Bench", NullProc, 0, 0);
        hwnd = WinCreateWindow(
            HWND_DESKTOP, "Bench", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    }
    ~Session()
    {
        WinDestroyWindow(hwnd);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
};

MPARAM Now()
{
    return MPARAM(Clock::now().time_since_epoch().count());
}

// Another thread posts one stamped message at a time into an idle queue, as the reader thread
// does; the time is from the post to WinGetMsg handing the message over.
void BM_PostToDispatchLatency(benchmark::State& state)
{
    Session s;
    std::atomic<bool> stop { false };
    std::thread poster([&] {
        while (!stop.load()) {
            WinPostMsg(s.hwnd, UM_STAMP, Now(), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::vector<double> samples;
    QMSG qmsg;
    for (auto _ : state) {
        WinGetMsg(s.hab, &qmsg, 0, 0, 0);
        const double us = double(Now() - qmsg.mp1) / 1000.0;
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    stop = true;
    poster.join();
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}
BENCHMARK(BM_PostToDispatchLatency)->UseManualTime()->Iterations(2000);

// Posting and taking back on the window thread, a burst at a time.
void BM_PostAndTakeBurst(benchmark::State& state)
{
    Session s;
    QMSG qmsg;
    const int burst = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i)
            WinPostMsg(s.hwnd, UM_STAMP, MPARAM(i), 0);
        for (int i = 0; i < burst; ++i)
            WinGetMsg(s.hab, &qmsg, 0, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_PostAndTakeBurst)->Arg(1)->Arg(1000);

double CpuSeconds()
{
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec)
        + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Ten seconds in WinGetMsg with nothing to do; the process's CPU time must stay near zero.
void BM_IdleLoopCpu(benchmark::State& state)
{
    Session s;
    for (auto _ : state) {
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::seconds(10));
            WinPostMsg(s.hwnd, UM_STOP, 0, 0);
        });
        const double before = CpuSeconds();
        QMSG qmsg;
        while (WinGetMsg(s.hab, &qmsg, 0, 0, 0) && qmsg.msg != UM_STOP)
            WinDispatchMsg(s.hab, &qmsg);
        state.counters["cpu_ms_per_10s"] = (CpuSeconds() - before) * 1000.0;
        stopper.join();
    }
}
BENCHMARK(BM_IdleLoopCpu)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
