// How soon the user sees the window: the time from the program's start (RunPelmar, all that
// main does) to the first frame put on a real X server's screen, with a device whose link
// starts (a pseudo-terminal). Runs its own Xvfb.
#include "app/pelmar.h"

#include "platform/pm/pmwin.h"
#include "seams/pmtest.h"

#include "bench/xvfb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

pid_t g_xvfb = -1;

// Points this process's window system at a private X server; g_xvfb stays -1 when there is none.
void StartXvfbForThisProcess()
{
    std::string display;
    g_xvfb = StartXvfb(&display);
    if (g_xvfb <= 0)
        return;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

void BM_FirstFrameOnTheScreen(benchmark::State& state)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string_view(platform) != "xcb") {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    // The program's directory holds its profile, which names a pseudo-terminal as the device.
    std::string dirTemplate
        = (std::filesystem::temp_directory_path() / "pelmar-firstframe-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(dirTemplate.data());
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    std::ofstream(dir / "Pelmar.ini")
        << "[Pelmar]\nDevice = \"" << ptsname(master)
        << "\"\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 00\n";
    std::string program = (dir / "pelmar").string();
    char* argv[] = { program.data(), nullptr };

    double firstMs = 0;
    double totalMs = 0;
    int boxes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto shown = start;
        PmSetShownHook([&](HWND) { shown = std::chrono::steady_clock::now(); });
        PmSetMessageBoxHook([&](HWND, PCSZ, PCSZ, ULONG, ULONG) {
            ++boxes;
            return MBID_OK;
        });
        PmSetIdleHook([] { WinPostMsg(PmQueryMainFrame(), WM_CLOSE, 0, 0); });
        RunPelmar(1, argv);
        PmSetShownHook({});
        PmSetMessageBoxHook({});
        PmSetIdleHook({});
        const double ms = std::chrono::duration<double, std::milli>(shown - start).count();
        if (state.iterations() == 0)
            firstMs = ms;
        totalMs += ms;
        state.SetIterationTime(ms / 1000);
    }
    close(master);
    std::filesystem::remove_all(dir);
    if (boxes > 0)
        state.SkipWithError("the program showed a message box");
    state.counters["first_run_ms"] = firstMs;
    state.counters["mean_ms"] = totalMs / double(state.iterations());
}

BENCHMARK(BM_FirstFrameOnTheScreen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    StartXvfbForThisProcess();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopXvfb(g_xvfb);
    return 0;
}
