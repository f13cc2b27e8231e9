// AppendText throughput for received text: CR-terminated lines of 20 to 90 characters, handed
// over in the reader's block size (four lines' width), into a log that is already full, so that
// every line drops the oldest one. The notices go to a real window; its queue is drained with
// the clock stopped after each 64 KB of text.
#include "view/logbuffer.h"

#include "platform/pm/pmwin.h"

#include "bench/received_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

HAB hab = 0;
HWND hwndSink = 0;

MRESULT SinkProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void DrainQueue()
{
    QMSG qmsg;
    while (WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab, &qmsg);
}

void AppendBlocks(PAPPDATA pAppData, const std::string& text, size_t cbBlock)
{
    for (size_t off = 0; off < text.size(); off += cbBlock) {
        const size_t cb = std::min(cbBlock, text.size() - off);
        AppendText(pAppData, text.data() + off, ULONG(cb));
    }
}

void BM_AppendReceivedLines(benchmark::State& state)
{
    AppData app {};
    app.PresentationParameters = { 1, 0, ULONG(state.range(0)), ULONG(state.range(1)) };
    CreateLogStore(&app);
    app.hwndClient = hwndSink;
    const std::string text = ReceivedLines(64 * 1024);
    const size_t cbBlock = app.PresentationParameters.ulWidth * 4;

    // Fill the log first: the steady state of a running terminal.
    for (;;) {
        AppendBlocks(&app, text, cbBlock);
        DrainQueue();
        if (QueryLogCursor().ulRow == app.PresentationParameters.ulLines - 1)
            break;
    }

    for (auto _ : state) {
        AppendBlocks(&app, text, cbBlock);
        state.PauseTiming();
        DrainQueue();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    ReleaseLogStore(&app);
}

BENCHMARK(BM_AppendReceivedLines)
    ->ArgNames({ "lines", "width" })
    ->Args({ 500, 100 })
    ->Args({ 9999, 999 })
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // No display is needed to measure the log.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!hab || !hmq)
        return 1;
    WinRegisterClass(hab, "PelmarBenchSink", SinkProc, 0, 4);
    hwndSink = WinCreateWindow(
        HWND_DESKTOP, "PelmarBenchSink", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    if (!hwndSink)
        return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    WinDestroyWindow(hwndSink);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
