// A station that floods the line, end to end: the built Pelmar, its window visible on a private X
// server, on a pseudo-terminal whose other end writes 10 MiB of CR-terminated lines of 20 to 90
// characters as fast as the pty takes them, for the default log (500 x 100) and the largest
// (9999 x 999). Measured against the floor, cat draining the same kind of pty into /dev/null in
// the same run:
// - throughput, from the first byte written until the window layer reports that the flood's last
//   line (a marker) has been put on the screen;
// - Pelmar's CPU time for the flood, all threads;
// - the worst answer to the user during the flood: every 50 ms while it is written, a notch of
//   the mouse wheel over the text back and one forth again (through the X server and Pelmar's
//   message loop), each timed until the frame that follows it is on the screen;
// - peak resident memory, and its growth over the flood;
// and then a real line: 115200 bit/s of the same text in 1-byte and in 16-byte writes paced at
// that rate (Pelmar's share of one core), and an idle link (CPU ticks in 10 s).
//
// With --baseline PROGRAM (a pelmar-probed, or a pelmar with the probe built in, from another
// commit; more than one may be named) every program gets its own X server and line, the floods
// alternate between the programs in the same run, and a table of ratios against each baseline
// closes the run.
//
// With --time-stamps the built program shows the time stamps' gutter (its profile's TimeStamps
// key); the baselines run without it, so that the built program named once more as a baseline
// gives the gutter off beside it.
//
// usage: flood_bench [--runs N] [--mib N] [--line-seconds S] [--idle-seconds S]
//                    [--no-recording] [--no-line] [--find-bar TEXT] [--time-stamps]
//                    [--baseline [NAME=]PROGRAM]...
#include "bench/flood/pelmarprocess.h"
#include "bench/flood/probereports.h"
#include "bench/flood/procstat.h"
#include "bench/flood/ptypeer.h"
#include "bench/flood/xinput.h"
#include "bench/received_text.h"
#include "bench/xvfb.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr size_t kFloodBytes = 10 * 1024 * 1024;
constexpr double kLineBytesPerSecond = 115200.0 / 10; // 8 data bits, start and stop bit
constexpr auto kSampleInterval = 50ms;
constexpr auto kAnswerTimeout = 5s;
constexpr auto kFloodTimeout = 30s; // for the last line, once the writer is done
constexpr const char* kTitle = "Pelmar version 0.8 by Marlowin";
constexpr const char* kMarker = "@@"; // begins every line the benchmark looks for on the screen

struct Options {
    int runs = 3;
    double mib = 10;
    double lineSeconds = 60;
    double idleSeconds = 10;
    bool recording = true;
    bool line = true;
    std::optional<std::string> findBar; // the find bar open, with this pattern typed, throughout
    bool timeStamps = false; // the built program shows the gutter
    std::vector<std::pair<std::string, std::string>> programs; // name, program; the built one last
};

struct Size {
    unsigned long ulLines;
    unsigned long ulWidth;
    double peakGoalMiB;
};

struct FloodRun {
    double floorMiBs = 0;
    double pelmarMiBs = 0;
    double cpuSeconds = 0;
    double mib = 0; // the flood's size
    double worstAnswerMs = 0;
    int samples = 0;
    double peakMiB = 0;
    double growthMiB = 0;
};

struct LineRun {
    size_t cbWrite = 0;
    double seconds = 0;
    double cpuShare = 0;
};

struct SizeResult {
    std::string name;
    Size size;
    std::vector<FloodRun> floods;
    std::vector<FloodRun> recorded; // the same floods while Pelmar records them to a file
    std::vector<LineRun> lines;
    long long idleTicks = 0;
    double idleCpuMs = 0;
};

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double MiB(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// Ends the run; what was started is ended on the way out.
[[noreturn]] void Fail(const std::string& why, const std::string& detail = {})
{
    throw std::runtime_error(detail.empty() ? why : why + "\n" + detail);
}

// The private X server, for as long as the run lasts.
class XServer {
public:
    XServer()
        : m_pid(StartXvfb(&m_display))
    {
        if (m_pid <= 0)
            Fail("Xvfb could not be started");
    }
    ~XServer() { StopXvfb(m_pid); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return m_display; }

private:
    std::string m_display;
    pid_t m_pid;
};

// The floor: cat drains a fresh pty into /dev/null while the same text is written to it.
// Returns MiB/s, from the first byte written until cat has read the last.
double Floor(const std::string& text)
{
    PtyPeer pty(false);
    const int slave = pty.ok() ? pty.openRawSlave() : -1;
    if (slave < 0)
        Fail("no pseudo-terminal for the floor");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char cat[] = "cat";
    char* argv[] = { cat, nullptr };
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(slave);
    if (rc != 0)
        Fail("cat could not be started");
    const long long base = BytesRead(pid);
    bool ok = false;
    Clock::time_point start;
    std::thread writer([&] { start = pty.writeAll(text, &ok); });
    const auto deadline = Clock::now() + 60s;
    while (BytesRead(pid) - base < static_cast<long long>(text.size()) && Clock::now() < deadline)
        std::this_thread::sleep_for(100us);
    const auto end = Clock::now();
    writer.join();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!ok || end >= deadline)
        Fail("cat did not drain the pty");
    return MiB(double(text.size())) / Seconds(end - start);
}

// One Pelmar with its line, its probe and the X server's input.
class Rig {
public:
    Rig(const std::string& program, const std::string& display, XInput& input, Size size,
        bool fTimeStamps)
        : m_line(true)
        , m_input(input)
    {
        if (!m_line.ok() || !m_probe.ok())
            Fail("no pseudo-terminal or pipe for Pelmar");
        m_line.startListening();
        m_pelmar.emplace(PelmarSetup { program, m_line.slavePath(), size.ulLines, size.ulWidth,
            display, m_probe.writeEnd(), kMarker, fTimeStamps });
        m_probe.start();
        if (!m_pelmar->running())
            Fail("Pelmar could not be started");
        // The link is up once the break is over: Pelmar then flushes its input, and what came
        // before would be lost.
        if (!m_line.waitForBreakEnd(20s))
            failWithErrors("Pelmar's link did not start (no break was seen on the line)");
        if (!m_input.pointAtWindow(kTitle, 10s))
            failWithErrors("Pelmar's window did not appear");
        const auto t = Clock::now();
        write(std::string(kMarker) + "ready\r");
        if (!m_probe.waitText(std::string(kMarker) + "ready", t, 10s))
            failWithErrors("Pelmar did not show what its line received");
    }

    ProcessUsage usage()
    {
        ProcessUsage u;
        if (!ReadUsage(m_pelmar->pid(), &u))
            failWithErrors("Pelmar has ended");
        return u;
    }

    void write(const std::string& text)
    {
        bool ok = false;
        m_line.writeAll(text, &ok);
        if (!ok)
            failWithErrors("the line could not be written");
    }

    FloodRun flood(const std::string& lines, int n)
    {
        const std::string end = std::string(kMarker) + "flood " + std::to_string(n) + " end";
        const std::string text = lines + end + "\r";
        FloodRun run;
        const ProcessUsage before = usage();
        bool ok = false;
        std::atomic<bool> written { false };
        const auto since = Clock::now();
        Clock::time_point start = since;
        std::thread writer([&] {
            start = m_line.writeAll(text, &ok);
            written = true;
        });
        // The user turns the wheel while the flood comes in: a notch back and one forth again,
        // so that the view follows the text once more. None once the last byte is written: a
        // notch back just after the last line came would keep it from the screen.
        for (auto next = since; !written; next += kSampleInterval) {
            std::this_thread::sleep_until(next);
            if (written)
                break;
            sample(&XInput::wheelUp, &run);
            sample(&XInput::wheelDown, &run);
        }
        writer.join();
        const auto shown = m_probe.waitText(end, since, kFloodTimeout);
        const ProcessUsage after = usage();
        if (!ok || !shown)
            failWithErrors("the flood's last line did not reach the screen");
        run.pelmarMiBs = MiB(double(text.size())) / Seconds(*shown - start);
        run.cpuSeconds = CpuSecondsBetween(before, after);
        run.mib = MiB(double(text.size()));
        run.peakMiB = after.peakKiB / 1024.0;
        run.growthMiB = (after.rssKiB - before.rssKiB) / 1024.0;
        return run;
    }

    // Turns the wheel and times how long the window takes to show the result.
    void sample(void (XInput::*turn)(), FloodRun* pRun)
    {
        const auto t = Clock::now();
        (m_input.*turn)();
        const auto answered = m_probe.waitAnswer(t, kAnswerTimeout);
        const auto took = answered ? *answered - t : Clock::duration(kAnswerTimeout);
        pRun->worstAnswerMs = std::max(pRun->worstAnswerMs, Seconds(took) * 1000);
        ++pRun->samples;
    }

    // Record to File... from the view's context menu (its mnemonic R), the path typed into the
    // file dialog; waits until the file is there.
    void startRecording(const std::string& path)
    {
        m_input.rightClick();
        std::this_thread::sleep_for(300ms);
        m_input.key("r");
        std::this_thread::sleep_for(1s);
        // The dialog proposes a name; it goes before the path is typed.
        for (int i = 0; i < 40; ++i)
            m_input.key("BackSpace");
        if (!m_input.type(path) || !m_input.key("Return"))
            failWithErrors("the recording's path could not be typed");
        const auto deadline = Clock::now() + 10s;
        while (access(path.c_str(), F_OK) != 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        if (access(path.c_str(), F_OK) != 0)
            failWithErrors("Pelmar did not start recording to " + path);
    }

    // The find bar opened with Ctrl+Shift+F and the pattern typed into it, as a user does; it
    // then stays open and idle. A build without the bar takes the keys into its command line,
    // where they stay unsent.
    void openFindBar(const std::string& pattern)
    {
        if (!m_input.ctrlShiftKey("f"))
            failWithErrors("Ctrl+Shift+F could not be pressed");
        std::this_thread::sleep_for(300ms);
        if (!m_input.type(pattern))
            failWithErrors("the pattern could not be typed");
        std::this_thread::sleep_for(300ms);
    }

    // Stop Recording, the same row of the context menu.
    void stopRecording()
    {
        m_input.rightClick();
        std::this_thread::sleep_for(300ms);
        m_input.key("r");
        std::this_thread::sleep_for(300ms);
    }

    LineRun line(size_t cbWrite, double seconds)
    {
        const std::string end = std::string(kMarker) + "line " + std::to_string(cbWrite) + " end";
        const std::string text = ReceivedLines(size_t(seconds * kLineBytesPerSecond)) + end + "\r";
        const ProcessUsage before = usage();
        bool ok = false;
        const auto start = m_line.writePaced(text, cbWrite, kLineBytesPerSecond, &ok);
        const auto shown = m_probe.waitText(end, start, 10s);
        const ProcessUsage after = usage();
        if (!ok || !shown)
            failWithErrors("the line's last line did not reach the screen");
        LineRun run;
        run.cbWrite = cbWrite;
        run.seconds = Seconds(*shown - start);
        run.cpuShare = CpuSecondsBetween(before, after) / run.seconds;
        return run;
    }

    void idle(double seconds, SizeResult* pResult)
    {
        // Whatever the last text left to do (its frame, the reader's wait) is over by then.
        std::this_thread::sleep_for(1s);
        const ProcessUsage before = usage();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const ProcessUsage after = usage();
        pResult->idleTicks = after.ticks - before.ticks;
        pResult->idleCpuMs = CpuSecondsBetween(before, after) * 1000;
    }

private:
    [[noreturn]] void failWithErrors(const std::string& why)
    {
        Fail(why, m_pelmar ? "Pelmar's standard error:\n" + m_pelmar->errors() : "");
    }

    PtyPeer m_line;
    ProbeReports m_probe;
    XInput& m_input;
    std::optional<PelmarProcess> m_pelmar;
};

struct Spread {
    double min;
    double median;
    double max;
};

double CpuPer10MiB(const FloodRun& f)
{
    return f.cpuSeconds * 10 / f.mib;
}

Spread SpreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return { v.front(), v[v.size() / 2], v.back() };
}

Spread SpreadOf(const std::vector<FloodRun>& runs, double (*figure)(const FloodRun&))
{
    std::vector<double> v;
    for (const FloodRun& r : runs)
        v.push_back(figure(r));
    return SpreadOf(std::move(v));
}

std::string Show(Spread s, const char* format)
{
    char a[32];
    char b[32];
    char c[32];
    std::snprintf(a, sizeof a, format, s.median);
    std::snprintf(b, sizeof b, format, s.min);
    std::snprintf(c, sizeof c, format, s.max);
    return std::string(a) + " (" + b + " - " + c + ")";
}

void PrintRow(const char* figure, const std::string& value, bool met, const char* goal)
{
    std::printf("  %-30s %-28s %-7s %s\n", figure, value.c_str(), met ? "ok" : "MISSED", goal);
}

// Prints the size's figures against the goals; returns whether every goal was met.
bool PrintResult(const SizeResult& r)
{
    std::printf("\n%s, log %lu x %lu: median (min - max) of %zu floods\n", r.name.c_str(),
        r.size.ulLines, r.size.ulWidth, r.floods.size());
    const auto of = [&](double (*figure)(const FloodRun&)) { return SpreadOf(r.floods, figure); };
    const Spread floor = of([](const FloodRun& f) { return f.floorMiBs; });
    const Spread pelmar = of([](const FloodRun& f) { return f.pelmarMiBs; });
    const Spread fraction = of([](const FloodRun& f) { return f.pelmarMiBs / f.floorMiBs; });
    const Spread cpu = of(CpuPer10MiB);
    const Spread answer = of([](const FloodRun& f) { return f.worstAnswerMs; });
    const Spread peak = of([](const FloodRun& f) { return f.peakMiB; });
    const Spread growth = of([](const FloodRun& f) { return f.growthMiB; });
    int samples = 0;
    for (const FloodRun& f : r.floods)
        samples += f.samples;
    char peakGoal[32];
    std::snprintf(peakGoal, sizeof peakGoal, "at most %.0f MiB", r.size.peakGoalMiB);

    bool met = true;
    const auto row = [&](const char* figure, const std::string& value, bool ok, const char* goal) {
        PrintRow(figure, value, ok, goal);
        met = met && ok;
    };
    PrintRow("floor: cat, MiB/s", Show(floor, "%.0f"), true, "");
    PrintRow("Pelmar, MiB/s", Show(pelmar, "%.0f"), true, "");
    if (!r.recorded.empty()) {
        std::vector<double> recorded;
        std::vector<double> share;
        for (size_t i = 0; i < r.recorded.size(); ++i) {
            recorded.push_back(r.recorded[i].pelmarMiBs);
            share.push_back(r.recorded[i].pelmarMiBs / r.floods[i].pelmarMiBs);
        }
        const Spread ratio = SpreadOf(share);
        PrintRow("Pelmar recording, MiB/s", Show(SpreadOf(recorded), "%.0f"), true, "");
        row("recording / not, same run", Show(ratio, "%.2f"), ratio.median >= 0.9, "at least 0.9");
    }
    row("Pelmar / floor, same run", Show(fraction, "%.2f"), fraction.min >= 0.6, "at least 0.6");
    row("CPU s per 10 MiB", Show(cpu, "%.3f"), cpu.max <= 0.2, "at most 0.2");
    const std::string worst = Show(answer, "%.1f") + " n=" + std::to_string(samples);
    row("worst UI answer, ms", worst, answer.max <= 50, "at most 50");
    row("peak resident, MiB", Show(peak, "%.1f"), peak.max <= r.size.peakGoalMiB, peakGoal);
    row("growth over a flood, MiB", Show(growth, "%.1f"), growth.max <= 2, "at most 2");
    for (const LineRun& l : r.lines) {
        char figure[64];
        char value[64];
        std::snprintf(figure, sizeof figure, "115200 bit/s, %zu-byte writes", l.cbWrite);
        std::snprintf(
            value, sizeof value, "%.2f %% of a core (%.0f s)", l.cpuShare * 100, l.seconds);
        const double goal = l.cbWrite == 1 ? 0.05 : 0.02;
        row(figure, value, l.cpuShare <= goal, l.cbWrite == 1 ? "at most 5 %" : "at most 2 %");
    }
    char idle[64];
    std::snprintf(idle, sizeof idle, "%lld ticks (%.2f ms)", r.idleTicks, r.idleCpuMs);
    row("idle link", idle, r.idleTicks == 0, "0 ticks");
    return met;
}

Options ParseOptions(int argc, char** argv)
{
    const char* usage = "usage: flood_bench [--runs N] [--mib N] [--line-seconds S] "
                        "[--idle-seconds S] [--no-recording] [--no-line] [--find-bar TEXT] "
                        "[--time-stamps] "
                        "[--baseline [NAME=]PROGRAM]...";
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--no-recording") {
            o.recording = false;
            continue;
        }
        if (name == "--no-line") {
            o.line = false;
            continue;
        }
        if (name == "--time-stamps") {
            o.timeStamps = true;
            continue;
        }
        if (i + 1 >= argc)
            Fail(usage);
        const std::string text = argv[++i];
        const double value = std::atof(text.c_str());
        if (name == "--find-bar") {
            o.findBar = text;
        } else if (name == "--baseline") {
            const size_t eq = text.find('=');
            const bool named = eq != std::string::npos && eq > 0 && text.find('/') > eq;
            o.programs.emplace_back(
                named ? text.substr(0, eq) : "baseline " + std::to_string(o.programs.size() + 1),
                named ? text.substr(eq + 1) : text);
            if (access(o.programs.back().second.c_str(), X_OK) != 0)
                Fail("not a program: " + o.programs.back().second);
        } else if (name == "--runs" && value >= 1)
            o.runs = int(value);
        else if (name == "--mib" && value > 0)
            o.mib = value;
        else if (name == "--line-seconds" && value > 0)
            o.lineSeconds = value;
        else if (name == "--idle-seconds" && value > 0)
            o.idleSeconds = value;
        else
            Fail(usage);
    }
    o.programs.emplace_back(o.timeStamps ? "this build, stamps" : "this build", PELMAR_PROGRAM);
    return o;
}

// One program's place in the run: an X server of its own, so that the windows never meet.
struct Subject {
    std::string name;
    std::string program;
    std::unique_ptr<XServer> server;
    std::unique_ptr<XInput> input;
    std::unique_ptr<Rig> rig;
    SizeResult result;
};

// Medians of each program against each baseline's, in the same run.
void PrintRatios(const std::vector<SizeResult>& results, size_t cPrograms)
{
    std::printf("\nside by side (medians; ratios are this build / the row's program)\n");
    std::printf("  %-16s %-11s %8s %8s %7s %9s %9s %9s\n", "program", "log", "cat MiB/s", "MiB/s",
        "x cat", "CPU/10MiB", "speed x", "CPU x");
    for (size_t i = 0; i < results.size(); ++i) {
        const SizeResult& r = results[i];
        const SizeResult& mine = results[i - i % cPrograms + cPrograms - 1];
        const auto median = [](const SizeResult& s, double (*figure)(const FloodRun&)) {
            return SpreadOf(s.floods, figure).median;
        };
        const auto floor = [](const FloodRun& f) { return f.floorMiBs; };
        const auto speed = [](const FloodRun& f) { return f.pelmarMiBs; };
        const auto fraction = [](const FloodRun& f) { return f.pelmarMiBs / f.floorMiBs; };
        char log[32];
        std::snprintf(log, sizeof log, "%lu x %lu", r.size.ulLines, r.size.ulWidth);
        std::printf("  %-16s %-11s %8.0f %8.0f %7.2f %9.3f %9.2f %9.2f\n", r.name.c_str(), log,
            median(r, floor), median(r, speed), median(r, fraction), median(r, CpuPer10MiB),
            median(mine, speed) / median(r, speed),
            median(mine, CpuPer10MiB) / median(r, CpuPer10MiB));
    }
}

void Run(const Options& options)
{
    const std::string lines = ReceivedLines(size_t(options.mib * 1024 * 1024));
    // Recordings go to a folder of their own, named without capitals (typed into the dialog).
    char folder[] = "/tmp/pelmar-bench-XXXXXX";
    if (!mkdtemp(folder))
        Fail("no folder for the recordings");
    std::string recordings = folder;
    for (char& c : recordings)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (recordings != folder && rename(folder, recordings.c_str()) != 0)
        Fail("no folder for the recordings");
    std::vector<SizeResult> results;
    for (const Size size : { Size { 500, 100, 45 }, Size { 9999, 999, 60 } }) {
        std::printf("== log %lu x %lu\n", size.ulLines, size.ulWidth);
        std::vector<Subject> subjects;
        for (const auto& [name, program] : options.programs) {
            Subject& s = subjects.emplace_back(Subject { name, program, std::make_unique<XServer>(),
                nullptr, nullptr, SizeResult { name, size, {}, {}, {}, 0, 0 } });
            s.input = std::make_unique<XInput>(s.server->display());
            if (!s.input->ok())
                Fail("no XTest on the X server " + s.server->display());
            const bool fBuilt = &program == &options.programs.back().second;
            s.rig = std::make_unique<Rig>(
                program, s.server->display(), *s.input, size, options.timeStamps && fBuilt);
            if (options.findBar)
                s.rig->openFindBar(*options.findBar);
        }
        for (int n = 1; n <= options.runs; ++n) {
            // Each program in turn, the order turned by one each run, so that none always
            // comes first after the others' floods.
            for (size_t k = 0; k < subjects.size(); ++k) {
                Subject& s = subjects[(k + size_t(n)) % subjects.size()];
                const double floor = Floor(lines);
                FloodRun run = s.rig->flood(lines, n);
                run.floorMiBs = floor;
                std::printf("%s, flood %d: floor %.0f MiB/s, Pelmar %.0f MiB/s (%.2f), CPU %.3f s, "
                            "worst answer %.1f ms of %d, peak %.1f MiB, growth %.1f MiB\n",
                    s.name.c_str(), n, run.floorMiBs, run.pelmarMiBs,
                    run.pelmarMiBs / run.floorMiBs, run.cpuSeconds, run.worstAnswerMs, run.samples,
                    run.peakMiB, run.growthMiB);
                s.result.floods.push_back(run);
                if (!options.recording)
                    continue;
                // The same flood once more while Pelmar records it.
                const std::string path = recordings + "/flood-" + std::to_string(size.ulLines) + "-"
                    + std::to_string(n) + "-" + std::to_string(k) + ".log";
                s.rig->startRecording(path);
                const FloodRun recorded = s.rig->flood(lines, n);
                s.rig->stopRecording();
                std::printf("%s, flood %d recorded: Pelmar %.0f MiB/s (%.2f of the flood "
                            "before), CPU %.3f s, worst answer %.1f ms\n",
                    s.name.c_str(), n, recorded.pelmarMiBs, recorded.pelmarMiBs / run.pelmarMiBs,
                    recorded.cpuSeconds, recorded.worstAnswerMs);
                s.result.recorded.push_back(recorded);
                unlink(path.c_str());
            }
        }
        for (Subject& s : subjects) {
            if (options.line) {
                for (const size_t cb : { size_t(1), size_t(16) }) {
                    s.result.lines.push_back(s.rig->line(cb, options.lineSeconds));
                    std::printf("%s, 115200 bit/s in %zu-byte writes: %.2f %% of a core\n",
                        s.name.c_str(), cb, s.result.lines.back().cpuShare * 100);
                }
            }
        }
        for (Subject& s : subjects) {
            s.rig->idle(options.idleSeconds, &s.result);
            results.push_back(s.result);
        }
    }
    rmdir(recordings.c_str());
    bool met = true;
    for (const SizeResult& r : results)
        met = PrintResult(r) && met;
    if (options.programs.size() > 1)
        PrintRatios(results, options.programs.size());
    // A goal missed on a busy machine is a figure to look at, not a broken run.
    if (!met)
        std::printf("\nsome goals were missed (MISSED above)\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        Run(ParseOptions(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "flood_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
