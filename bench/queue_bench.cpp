// How fast a posted message reaches its window, and what an idle message loop costs.
#include "platform/pm/pmwin.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMessageBox>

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

struct WindowSystem {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND hwnd = 0;
    WindowSystem()
    {
        WinRegisterClass(hab, "Bench", NullProc, 0, 0);
        hwnd = WinCreateWindow(
            HWND_DESKTOP, "Bench", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    }
    ~WindowSystem()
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
    WindowSystem s;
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
    WindowSystem s;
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

// The same while a real message box waits for the user in its nested loop, and for a message
// that was already queued behind the one that opened the box.
std::vector<double> g_boxSamples;
double g_behindUs = 0;
constexpr ULONG UM_OPEN = WM_USER + 2;
constexpr ULONG UM_BEHIND = WM_USER + 3;
constexpr size_t kBoxSamples = 1000;

MRESULT BoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case UM_OPEN:
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "bench", "bench", 0, MB_OK);
        return 0;
    case UM_BEHIND:
        g_behindUs = double(Now() - mp1) / 1000.0;
        return 0;
    case UM_STAMP:
        g_boxSamples.push_back(double(Now() - mp1) / 1000.0);
        if (g_boxSamples.size() == kBoxSamples)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    box->accept();
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void BM_PostToDispatchInsideMessageBox(benchmark::State& state)
{
    WindowSystem s;
    WinRegisterClass(s.hab, "BenchBox", BoxProc, 0, 0);
    HWND hwnd = WinCreateWindow(
        HWND_DESKTOP, "BenchBox", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 2, nullptr, nullptr);
    for (auto _ : state) {
        g_boxSamples.clear();
        std::atomic<bool> stop { false };
        WinPostMsg(hwnd, UM_OPEN, 0, 0);
        WinPostMsg(hwnd, UM_BEHIND, Now(), 0);
        std::thread poster([&] {
            while (!stop.load()) {
                WinPostMsg(hwnd, UM_STAMP, Now(), 0);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        QMSG qmsg;
        while (g_boxSamples.size() < kBoxSamples && WinGetMsg(s.hab, &qmsg, 0, 0, 0))
            WinDispatchMsg(s.hab, &qmsg);
        stop = true;
        poster.join();
    }
    WinDestroyWindow(hwnd);
    std::sort(g_boxSamples.begin(), g_boxSamples.end());
    state.counters["median_us"] = g_boxSamples[g_boxSamples.size() / 2];
    state.counters["p99_us"] = g_boxSamples[g_boxSamples.size() * 99 / 100];
    state.counters["behind_opener_us"] = g_behindUs;
}
BENCHMARK(BM_PostToDispatchInsideMessageBox)->Iterations(1)->Unit(benchmark::kMillisecond);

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
    WindowSystem s;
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
