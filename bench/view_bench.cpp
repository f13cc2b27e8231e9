// A station that dumps text into a visible terminal view: 10 MB of CR-terminated lines of 20 to
// 90 characters, appended by a reader thread in the reader's block size (four lines' width),
// while the window thread runs the message loop and the view follows the text, until the view
// has handled the notice of the last block, without and with a search's pattern set (the find
// bar open and idle: the rows drawn are marked). Reported: throughput, the process's CPU seconds
// (both threads), and how often the screen was given new pixels.
#include "view/logbuffer.h"
#include "view/terminalview.h"
#include "view/viewmarks.h"

#include "platform/pm/pmwin.h"
#include "seams/pmtest.h"

#include "bench/received_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

constexpr size_t TEXT_BYTES = 10 * 1024 * 1024;

// Posted by the reader after its last block. The view takes notices along from the queue, so
// they cannot be counted as they are dispatched; this one comes after all of them.
constexpr ULONG UM_LASTBLOCK = 0x1100;

HAB hab = 0;
PFNWP pfnView = nullptr;
bool fLastSeen = false; // UM_LASTBLOCK reached the view

MRESULT CountingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_LASTBLOCK) {
        fLastSeen = true;
        return 0;
    }
    return pfnView(hwnd, msg, mp1, mp2);
}

// The frame and view as start-up makes them, shown, over a log of the given geometry.
struct Terminal {
    AppData app {};
    HWND hwndFrame = 0;

    Terminal(ULONG ulLines, ULONG ulWidth)
    {
        FRAMECDATA fcd { sizeof(FRAMECDATA), 0xCCFF, 0, 1 };
        hwndFrame = WinCreateWindow(
            HWND_DESKTOP, WC_FRAME, "Pelmar", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, &fcd, nullptr);
        app.hab = hab;
        app.hwndFrame = hwndFrame;
        app.pszFont = CopyString("10.System Monospaced");
        app.PresentationParameters = { 1, 0, ulLines, ulWidth };
        CreateLogStore(&app);
        CreateTerminalView(hwndFrame, &app);
        app.hwndClient = WinWindowFromID(hwndFrame, FID_CLIENT);
        pfnView = WinSubclassWindow(app.hwndClient, CountingProc);
        WinShowWindow(hwndFrame, TRUE);
    }
    ~Terminal()
    {
        WinDestroyWindow(hwndFrame);
        ReleaseLogStore(&app);
        FreeString(app.pszFont);
    }
};

void BM_DumpIntoVisibleView(benchmark::State& state)
{
    const std::string text = ReceivedLines(TEXT_BYTES);
    double cpuSeconds = 0;
    double wallSeconds = 0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Terminal terminal(ULONG(state.range(0)), ULONG(state.range(1)));
        const size_t cbBlock = terminal.app.PresentationParameters.ulWidth * 4;
        fLastSeen = false;
        // A pattern that turns up now and then in the text, as a search left open would.
        SetMarkPattern(state.range(2) ? "ab" : "", false);
        const int framesBefore = PmQueryScreenUpdates(terminal.app.hwndClient);
        state.ResumeTiming();

        const auto wallStart = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        std::thread reader([&] {
            for (size_t off = 0; off < text.size(); off += cbBlock)
                AppendText(
                    &terminal.app, text.data() + off, ULONG(std::min(cbBlock, text.size() - off)));
            WinPostMsg(terminal.app.hwndClient, UM_LASTBLOCK, MPVOID, MPVOID);
        });
        QMSG qmsg;
        while (!fLastSeen && WinGetMsg(hab, &qmsg, 0, 0, 0))
            WinDispatchMsg(hab, &qmsg);
        reader.join();
        cpuSeconds += double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        wallSeconds
            += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

        state.PauseTiming();
        frames += PmQueryScreenUpdates(terminal.app.hwndClient) - framesBefore;
        SetMarkPattern("", false);
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["cpu_s"] = cpuSeconds / runs;
    state.counters["frames_per_s"] = frames / wallSeconds;
}

BENCHMARK(BM_DumpIntoVisibleView)
    ->ArgNames({ "lines", "width", "find" })
    ->Args({ 500, 100, 0 })
    ->Args({ 500, 100, 1 })
    ->Args({ 9999, 999, 0 })
    ->Args({ 9999, 999, 1 })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!hab || !hmq)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
