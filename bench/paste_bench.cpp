// What a large paste costs: the memory it takes beyond its own UTF-8 text while it is checked,
// asked about and typed, and how long the check of the whole text takes.
#include "base/appdata.h"
#include "platform/pm/pmwin.h"
#include "seams/pmtest.h"
#include "serial/link.h"
#include "ui/paste.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

size_t g_cChars = 0;
size_t g_cLines = 0;

// Stands in for the view, which the loop below hands UM_PASTE for: counts what it is typed.
MRESULT PasteProc(HWND, ULONG msg, MPARAM, MPARAM mp2)
{
    if (msg == WM_CHAR) {
        ++g_cChars;
        g_cLines += CHAR1FROMMP(mp2) == 0x0D;
    }
    return 0;
}

// Resident memory now, in bytes.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t cPages = 0;
    size_t cResident = 0;
    statm >> cPages >> cResident;
    return double(cResident) * 4096.0;
}

void BM_PasteOf64MiB(benchmark::State& state)
{
    AppData app {};
    app.hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(app.hab, 0);
    WinRegisterClass(app.hab, "PasteBench", PasteProc, 0, 0);
    app.hwndClient = WinCreateWindow(
        HWND_DESKTOP, "PasteBench", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    bool fAsked = false;
    PmSetMessageBoxHook([&](HWND, PCSZ, PCSZ, ULONG, ULONG) {
        fAsked = true;
        return MBID_OK;
    });
    const std::string line = "L 1234,20,1,f\n";
    for (auto _ : state) {
        std::string text;
        text.reserve(size_t(64) << 20);
        while (text.size() + line.size() <= text.capacity())
            text += line;
        g_cChars = 0;
        g_cLines = 0;
        fAsked = false;
        const double before = ResidentBytes();
        double peak = before;
        const auto t0 = Clock::now();
        PasteUtf8(&app, std::move(text));
        QMSG qmsg;
        size_t cLinesAnswered = 0;
        // Checked and asked about, then typed for a while, each line answered by its prompt at
        // once, as by a quick station.
        while (Pasting() && g_cLines < 100000 && WinGetMsg(app.hab, &qmsg, 0, 0, 0)) {
            if (qmsg.msg == UM_PASTE)
                PasteSlice(&app);
            else
                WinDispatchMsg(app.hab, &qmsg);
            if (g_cLines > cLinesAnswered) {
                cLinesAnswered = g_cLines;
                PastePrompts(&app, PromptClockMs(), 1);
            }
            if (fAsked && state.counters.find("check_ms") == state.counters.end())
                state.counters["check_ms"]
                    = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            peak = std::max(peak, ResidentBytes());
        }
        CancelPaste();
        state.counters["growth_MiB"] = (peak - before) / double(1 << 20);
        state.counters["lines_typed"] = double(g_cLines);
    }
    PmSetMessageBoxHook({});
    WinDestroyWindow(app.hwndClient);
    WinDestroyMsgQueue(hmq);
    WinTerminate(app.hab);
}
BENCHMARK(BM_PasteOf64MiB)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
