// How soon the user sees the window: the time from the program's start (RunPelmar, all that
// main does) to the first frame put on a real X server's screen, with a device whose link
// starts (a pseudo-terminal). Runs its own Xvfb.
#include "app/pelmar.h"

#include "platform/pm/pmtest.h"
#include "platform/pm/pmwin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

pid_t g_xvfb = -1;

// Starts Xvfb on a display of its choosing and points DISPLAY at it; g_xvfb stays -1 when it
// cannot.
void StartXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = { "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
        "-nolisten", "tcp", nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc
        = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd pfd { fds[0], POLLIN, 0 };
    char c;
    while (rc == 0 && poll(&pfd, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (rc != 0)
        return;
    g_xvfb = pid;
    if (number.empty())
        return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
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
    StartXvfb();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
    }
    return 0;
}
