// A station that reports as it goes: how soon a line inside a steady stream is on the screen.
// The built Pelmar (and any other builds named on the command line) and, in the same run, the
// peers GTKTerm and xterm + picocom, each alone on a private X server and a pseudo-terminal
// whose other end writes short CR LF lines paced like a real line:
// - 19200 bit/s in 1-byte writes (a UART without a FIFO) and 115200 bit/s in 16-byte writes
//   (a FIFO's trigger level), for the given seconds each, with a marker line about every
//   quarter of a second. Each marker is timed from the write of its last character until the
//   screen holds it: for Pelmar until the window layer's probe reports a frame with the marker
//   handed to the screen; for every program, Pelmar too, until the X server reports damage
//   after which the marker's last character is seen in the screen's pixels. The program's CPU
//   share (all its processes) over the stream;
// - an isolated line (a marker after a quiet quarter of a second) and a typed key's local echo,
//   each timed until it is on the screen;
// - Pelmar's CPU ticks on an idle link.
//
// With --baseline [NAME=]PROGRAM (a build of another commit) the built Pelmar and the baselines
// are measured in turn, --rounds times, alternating, and a table of ratios closes the run.
//
// usage: stream_bench [--seconds S] [--rounds N] [--no-peers] [--no-pelmar]
//                     [--pelmar NAME=PROGRAM]... [--baseline [NAME=]PROGRAM]...
#include "bench/flood/peerprocess.h"
#include "bench/flood/pelmarprocess.h"
#include "bench/flood/probereports.h"
#include "bench/flood/procstat.h"
#include "bench/flood/ptypeer.h"
#include "bench/flood/screenwatch.h"
#include "bench/flood/xinput.h"
#include "bench/xvfb.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Pelmar version 0.8 by Marlowin";
constexpr const char* kMarker = "@@"; // begins every marker line
// A marker line ends in eight '#' in one of these bands, in turn, so that a marker is never
// taken for the one before it, which is still on the screen. The column looked at is the
// band's last. Stream lines are shorter than the first band.
constexpr int kBandStarts[] = { 24, 36, 48, 60 };
constexpr int kBandWidth = 8;
constexpr int kSamples = 20; // isolated lines, and typed keys
constexpr auto kQuiet = 250ms;
// GTKTerm's own defaults: without the file its first run waits for a box to be closed.
constexpr const char* kGtkTermSettings = "[default]\n"
                                         "speed\t= 115200\n"
                                         "bits\t= 8\n"
                                         "stopbits\t= 1\n"
                                         "parity\t= none\n"
                                         "flow\t= none\n"
                                         "echo\t= True\n"
                                         "crlfauto\t= False\n"
                                         "font\t= \"Monospace 12\"\n"
                                         "term_rows\t= 80\n"
                                         "term_columns\t= 25\n"
                                         "term_scrollback\t= 10000\n";

struct Options {
    double seconds = 30;
    bool peers = true;
    bool pelmar = true; // the built one, when no other is named
    int rounds = 1;
    std::vector<std::pair<std::string, std::string>> pelmars; // name, program
    std::vector<std::pair<std::string, std::string>> baselines; // name, program
};

struct Rate {
    const char* name;
    double bitsPerSecond;
    size_t cbWrite;
};

constexpr Rate kRates[] = { { "19200", 19200, 1 }, { "115200", 115200, 16 } };

// Milliseconds, every sample; nothing for a marker never seen.
struct Latencies {
    std::vector<double> ms;
    int missed = 0;
};

struct StreamResult {
    Latencies probe;
    Latencies screen;
    double cpuShare = 0;
};

struct Result {
    std::string name;
    bool isPelmar = false;
    std::vector<StreamResult> streams; // one per rate
    Latencies isolatedProbe;
    Latencies isolatedScreen;
    Latencies echoProbe;
    Latencies echoScreen;
    long long idleTicks = -1;
};

[[noreturn]] void Fail(const std::string& why)
{
    throw std::runtime_error(why);
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int BandColumn(size_t k)
{
    return kBandStarts[k % std::size(kBandStarts)] + kBandWidth - 1;
}

std::vector<int> BandColumns()
{
    std::vector<int> columns;
    for (size_t k = 0; k < std::size(kBandStarts); ++k)
        columns.push_back(BandColumn(k));
    return columns;
}

// The marker's text, without its CR LF: what the probe's report must hold.
std::string MarkerText(size_t k)
{
    std::string text = std::string(kMarker) + std::to_string(k);
    text.resize(size_t(kBandStarts[k % std::size(kBandStarts)]), ' ');
    return text + std::string(kBandWidth, '#');
}

// Short lines of 8 to 20 characters, as a station's feedback events are.
std::string ShortLine(std::mt19937& rng)
{
    std::uniform_int_distribution<int> length(8, 20);
    std::uniform_int_distribution<int> character(0, 36);
    std::string line;
    for (int n = length(rng); n > 0; --n) {
        const int c = character(rng);
        line += c == 36 ? ' ' : c < 10 ? char('0' + c) : char('a' + c - 10);
    }
    return line + "\r\n";
}

// seconds of stream at bytesPerSecond with a marker about every quarter second (never in step
// with a display frame); *pMarks gets the offsets of each marker's first and last character.
std::string StreamText(double seconds, double bytesPerSecond, std::vector<size_t>* pMarks)
{
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> gap(0.2, 0.3);
    std::string text;
    const auto total = size_t(seconds * bytesPerSecond);
    size_t nextMarker = size_t(gap(rng) * bytesPerSecond);
    while (text.size() < total) {
        if (text.size() >= nextMarker) {
            pMarks->push_back(text.size());
            text += MarkerText(pMarks->size() / 2);
            pMarks->push_back(text.size() - 1);
            text += "\r\n";
            nextMarker = text.size() + size_t(gap(rng) * bytesPerSecond);
        } else {
            text += ShortLine(rng);
        }
    }
    return text;
}

std::string Filler(int cLines)
{
    std::mt19937 rng(7);
    std::string text;
    for (int i = 0; i < cLines; ++i)
        text += ShortLine(rng);
    return text;
}

// One program under test: its line, its processes, and its probe when it has one.
class Subject {
public:
    virtual ~Subject() = default;
    virtual PtyPeer& line() = 0;
    virtual std::vector<pid_t> pids() = 0;
    virtual ProbeReports* probe() { return nullptr; }
    virtual std::string errors() = 0;
    // Whether the program turns the cursor off when asked to (ESC [ ?25l).
    virtual bool terminal() const = 0;
};

class PelmarSubject : public Subject {
public:
    PelmarSubject(const std::string& program, const std::string& display)
        : m_line(true)
    {
        if (!m_line.ok() || !m_probe.ok())
            Fail("no pseudo-terminal or pipe for Pelmar");
        m_line.startListening();
        m_pelmar.emplace(PelmarSetup {
            program, m_line.slavePath(), 500, 100, display, m_probe.writeEnd(), kMarker });
        m_probe.start();
        if (!m_pelmar->running())
            Fail("Pelmar could not be started");
        // The link is up once the break is over: Pelmar then flushes its input.
        if (!m_line.waitForBreakEnd(20s))
            Fail("Pelmar's link did not start\n" + m_pelmar->errors());
    }
    PtyPeer& line() override { return m_line; }
    std::vector<pid_t> pids() override { return { m_pelmar->pid() }; }
    ProbeReports* probe() override { return &m_probe; }
    std::string errors() override { return m_pelmar->errors(); }
    bool terminal() const override { return false; }

private:
    PtyPeer m_line;
    ProbeReports m_probe;
    std::optional<PelmarProcess> m_pelmar;
};

class PeerSubject : public Subject {
public:
    PeerSubject(const std::function<std::vector<std::string>(const std::string&)>& argv,
        const std::string& display,
        const std::vector<std::pair<std::string, std::string>>& files = {})
        : m_line(false)
    {
        if (!m_line.ok())
            Fail("no pseudo-terminal for a peer");
        m_line.startListening();
        m_peer.emplace(argv(m_line.slavePath()), display, files);
        if (!m_peer->running())
            Fail("the peer could not be started");
    }
    PtyPeer& line() override { return m_line; }
    std::vector<pid_t> pids() override { return m_peer->pids(); }
    std::string errors() override { return m_peer->errors(); }
    bool terminal() const override { return true; }

private:
    PtyPeer m_line;
    std::optional<PeerProcess> m_peer;
};

double CpuSeconds(const std::vector<pid_t>& pids, const std::vector<ProcessUsage>& before)
{
    double seconds = 0;
    for (size_t i = 0; i < pids.size(); ++i) {
        ProcessUsage after;
        if (ReadUsage(pids[i], &after))
            seconds += CpuSecondsBetween(before[i], after);
    }
    return seconds;
}

std::vector<ProcessUsage> Usage(const std::vector<pid_t>& pids)
{
    std::vector<ProcessUsage> usage(pids.size());
    for (size_t i = 0; i < pids.size(); ++i)
        ReadUsage(pids[i], &usage[i]);
    return usage;
}

class Bench {
public:
    Bench(XInput& input, ScreenWatch& screen, Subject& subject)
        : m_input(input)
        , m_screen(screen)
        , m_subject(subject)
    {
    }

    void write(const std::string& text)
    {
        bool ok = false;
        m_subject.line().writeAll(text, &ok);
        if (!ok)
            fail("the line could not be written");
    }

    void settle()
    {
        if (!m_screen.waitQuiet(300ms, 10s))
            fail("the screen does not come to rest");
    }

    // Finds the text's columns on the screen and takes the bands' empty look.
    void prepare(const std::string& title)
    {
        if (!m_input.pointAtWindow(title, 15s))
            fail("the window did not appear");
        settle();
        if (m_subject.terminal())
            write("\x1b[?25l");
        write("\r\n");
        settle();
        const std::vector<uint32_t> before = m_screen.grab();
        write(std::string(64, '#') + "\r\n");
        settle();
        if (!m_screen.calibrate(before, 64))
            fail("the calibration line was not seen on the screen");
        std::printf("text columns: cells of %.2f pixels, the first one's middle at %.1f\n",
            m_screen.cellWidth(), m_screen.firstColumn());
        clearBands();
    }

    // Scrolls whatever the bands show off the screen.
    void clearBands()
    {
        write(Filler(120));
        settle();
        m_screen.takeBaselines(BandColumns());
    }

    StreamResult stream(const Rate& rate, double seconds)
    {
        const double bytesPerSecond = rate.bitsPerSecond / 10; // start, 8 data bits, stop
        std::vector<size_t> marks;
        const std::string text = StreamText(seconds, bytesPerSecond, &marks);
        const std::vector<pid_t> pids = m_subject.pids();
        const std::vector<ProcessUsage> before = Usage(pids);
        std::vector<Clock::time_point> times;
        bool ok = false;
        // The screen is looked at for a marker once its line has begun, and the marker is timed
        // from the write of its last character.
        const auto start = m_subject.line().writePaced(
            text, rate.cbWrite, bytesPerSecond, &ok, &marks, [&](size_t i) {
                if (i % 2 == 0)
                    m_screen.watch({ BandColumn(i / 2) });
                else
                    times.push_back(Clock::now());
            });
        const auto end = Clock::now();
        StreamResult result;
        result.cpuShare
            = CpuSeconds(pids, before) / std::chrono::duration<double>(end - start).count();
        if (!ok || times.size() != marks.size() / 2)
            fail("the stream could not be written");
        const auto seen = m_screen.collect(2s);
        for (size_t k = 0; k < times.size(); ++k) {
            add(&result.screen, k < seen.size() ? seen[k] : std::nullopt, times[k]);
            if (ProbeReports* probe = m_subject.probe())
                add(&result.probe, probe->waitText(MarkerText(k), times[k], 1s), times[k]);
        }
        settle();
        clearBands();
        return result;
    }

    // Lines after a quiet: each one a marker, written at once.
    void isolated(Latencies* pProbe, Latencies* pScreen)
    {
        for (size_t k = 0; k < size_t(kSamples); ++k) {
            std::this_thread::sleep_for(kQuiet);
            settle();
            m_screen.takeBaselines({ BandColumn(k) });
            m_screen.watch({ BandColumn(k) });
            const auto t = Clock::now();
            write(MarkerText(k) + "\r\n");
            const auto seen = m_screen.collect(2s);
            add(pScreen, seen.empty() ? std::nullopt : seen[0], t);
            if (ProbeReports* probe = m_subject.probe())
                add(pProbe, probe->waitText(MarkerText(k), t, 1s), t);
        }
        clearBands();
    }

    // A typed key, echoed by the program itself, at a column the bench has put the cursor at.
    void echo(Latencies* pProbe, Latencies* pScreen)
    {
        const int column = BandColumn(0);
        for (int i = 0; i < kSamples; ++i) {
            write("\r\n" + std::string(size_t(column), ' '));
            std::this_thread::sleep_for(kQuiet);
            settle();
            m_screen.takeBaselines({ column });
            m_screen.watch({ column });
            const auto t = Clock::now();
            m_input.typeKey(XK_x);
            const auto seen = m_screen.collect(2s);
            add(pScreen, seen.empty() ? std::nullopt : seen[0], t);
            if (ProbeReports* probe = m_subject.probe())
                add(pProbe, probe->waitAnswer(t, 1s), t);
        }
        write("\r\n");
        clearBands();
    }

    long long idleTicks(double seconds)
    {
        std::this_thread::sleep_for(1s);
        ProcessUsage before;
        ProcessUsage after;
        const pid_t pid = m_subject.pids().front();
        ReadUsage(pid, &before);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        if (!ReadUsage(pid, &after))
            fail("the program has ended");
        return after.ticks - before.ticks;
    }

private:
    static void add(Latencies* p, std::optional<Clock::time_point> seen, Clock::time_point since)
    {
        if (seen)
            p->ms.push_back(Ms(*seen - since));
        else
            ++p->missed;
    }

    [[noreturn]] void fail(const std::string& why)
    {
        Fail(why + "\nthe program's standard error:\n" + m_subject.errors());
    }

    XInput& m_input;
    ScreenWatch& m_screen;
    Subject& m_subject;
};

struct Figures {
    double median = 0;
    double p90 = 0;
    double p99 = 0;
    double max = 0;
    size_t n = 0;
};

Figures FiguresOf(std::vector<double> v)
{
    Figures f;
    f.n = v.size();
    if (v.empty())
        return f;
    std::sort(v.begin(), v.end());
    const auto at
        = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
    f.median = at(0.5);
    f.p90 = at(0.9);
    f.p99 = at(0.99);
    f.max = v.back();
    return f;
}

std::string Show(const Latencies& l)
{
    if (l.ms.empty() && l.missed == 0)
        return "-";
    const Figures f = FiguresOf(l.ms);
    char sz[128];
    std::snprintf(
        sz, sizeof sz, "%6.2f %6.2f %6.2f %6.2f  n=%zu", f.median, f.p90, f.p99, f.max, f.n);
    std::string s = sz;
    if (l.missed > 0)
        s += " missed " + std::to_string(l.missed);
    return s;
}

Result Measure(const std::string& name, bool isPelmar, Subject& subject, const std::string& title,
    XInput& input, ScreenWatch& screen, const Options& options)
{
    std::printf("== %s\n", name.c_str());
    Result r;
    r.name = name;
    r.isPelmar = isPelmar;
    Bench bench(input, screen, subject);
    bench.prepare(title);
    for (const Rate& rate : kRates) {
        r.streams.push_back(bench.stream(rate, options.seconds));
        std::printf("%s bit/s: probe %s | screen %s | CPU %.2f %%\n", rate.name,
            Show(r.streams.back().probe).c_str(), Show(r.streams.back().screen).c_str(),
            r.streams.back().cpuShare * 100);
    }
    bench.isolated(&r.isolatedProbe, &r.isolatedScreen);
    bench.echo(&r.echoProbe, &r.echoScreen);
    if (isPelmar)
        r.idleTicks = bench.idleTicks(10);
    return r;
}

void PrintGoal(const char* figure, bool met, const char* goal)
{
    std::printf("    %-44s %-7s %s\n", figure, met ? "ok" : "MISSED", goal);
}

void Print(const std::vector<Result>& results)
{
    std::printf("\nlatency in ms: median p90 p99 max (n); probe: the frame handed to the screen, "
                "screen: the X server's damage with the pixels checked\n");
    for (const Result& r : results) {
        std::printf("\n%s\n", r.name.c_str());
        for (size_t i = 0; i < r.streams.size(); ++i) {
            std::printf(
                "  stream %-6s  probe  %s\n", kRates[i].name, Show(r.streams[i].probe).c_str());
            std::printf(
                "  stream %-6s  screen %s\n", kRates[i].name, Show(r.streams[i].screen).c_str());
            std::printf("  stream %-6s  CPU    %.2f %% of a core\n", kRates[i].name,
                r.streams[i].cpuShare * 100);
        }
        std::printf("  isolated line  probe  %s\n", Show(r.isolatedProbe).c_str());
        std::printf("  isolated line  screen %s\n", Show(r.isolatedScreen).c_str());
        std::printf("  typed key echo probe  %s\n", Show(r.echoProbe).c_str());
        std::printf("  typed key echo screen %s\n", Show(r.echoScreen).c_str());
        if (r.idleTicks >= 0)
            std::printf("  idle link      %lld ticks in 10 s\n", r.idleTicks);
    }
    const auto gtkterm = std::find_if(
        results.begin(), results.end(), [](const Result& r) { return r.name == "GTKTerm"; });
    std::printf("\ngoals\n");
    for (const Result& r : results) {
        if (!r.isPelmar)
            continue;
        std::printf("  %s\n", r.name.c_str());
        for (size_t i = 0; i < r.streams.size(); ++i) {
            const Figures f = FiguresOf(r.streams[i].probe.ms);
            char figure[96];
            std::snprintf(figure, sizeof figure, "stream %s: median %.1f, p99 %.1f ms",
                kRates[i].name, f.median, f.p99);
            PrintGoal(figure,
                f.n > 0 && r.streams[i].probe.missed == 0 && f.median <= 10 && f.p99 <= 20,
                "median at most 10, p99 at most 20");
            const double cpu = r.streams[i].cpuShare * 100;
            const double peer = gtkterm != results.end() ? gtkterm->streams[i].cpuShare * 100 : -1;
            std::snprintf(figure, sizeof figure, "stream %s: CPU %.2f %% (GTKTerm %.2f %%)",
                kRates[i].name, cpu, peer);
            PrintGoal(figure, cpu <= 4 && (peer < 0 || cpu <= peer / 2),
                "at most 4 % and half of GTKTerm's");
        }
        const Figures isolated = FiguresOf(r.isolatedProbe.ms);
        const Figures echo = FiguresOf(r.echoProbe.ms);
        char figure[96];
        std::snprintf(figure, sizeof figure, "isolated line: median %.2f ms", isolated.median);
        PrintGoal(figure, isolated.n > 0 && isolated.median <= 3, "at most 3");
        std::snprintf(figure, sizeof figure, "typed key echo: median %.2f ms", echo.median);
        PrintGoal(figure, echo.n > 0 && echo.median <= 3, "at most 3");
        std::snprintf(figure, sizeof figure, "idle link: %lld ticks", r.idleTicks);
        PrintGoal(figure, r.idleTicks == 0, "0 ticks");
    }
}

// Each build's medians over the rounds (min - max), and the last build's against each.
void PrintRatios(const std::vector<Result>& results,
    const std::vector<std::pair<std::string, std::string>>& pelmars)
{
    struct Row {
        std::string figure;
        std::vector<double> values;
    };
    const auto rowsOf = [&](const std::string& name) {
        std::vector<Row> rows;
        const auto add = [&](const std::string& figure, double value) {
            auto it = std::find_if(
                rows.begin(), rows.end(), [&](const Row& r) { return r.figure == figure; });
            if (it == rows.end())
                it = rows.insert(rows.end(), Row { figure, {} });
            it->values.push_back(value);
        };
        for (const Result& r : results) {
            if (r.name != name)
                continue;
            for (size_t i = 0; i < r.streams.size(); ++i) {
                const Figures f = FiguresOf(r.streams[i].probe.ms);
                add(std::string("stream ") + kRates[i].name + " CPU %",
                    r.streams[i].cpuShare * 100);
                add(std::string("stream ") + kRates[i].name + " median ms", f.median);
                add(std::string("stream ") + kRates[i].name + " p99 ms", f.p99);
            }
            add("isolated line median ms", FiguresOf(r.isolatedProbe.ms).median);
            add("typed key echo median ms", FiguresOf(r.echoProbe.ms).median);
        }
        return rows;
    };
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    const std::vector<Row> mine = rowsOf(pelmars.back().first);
    std::printf("\nside by side: median (min - max) over the rounds; x: %s / the build\n",
        pelmars.back().first.c_str());
    for (const auto& [name, program] : pelmars) {
        std::printf("  %s (%s)\n", name.c_str(), program.c_str());
        const std::vector<Row> rows = rowsOf(name);
        for (size_t i = 0; i < rows.size() && i < mine.size(); ++i) {
            const std::vector<double>& v = rows[i].values;
            const double m = median(v);
            std::printf("    %-28s %8.2f (%.2f - %.2f)  x %.2f\n", rows[i].figure.c_str(), m,
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                m > 0 ? median(mine[i].values) / m : 0.0);
        }
    }
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    const char* usage = "usage: stream_bench [--seconds S] [--rounds N] [--no-peers] [--no-pelmar] "
                        "[--pelmar NAME=PROGRAM]... [--baseline [NAME=]PROGRAM]...";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-peers") {
            o.peers = false;
        } else if (arg == "--no-pelmar") {
            o.pelmar = false;
        } else if (arg == "--seconds" && i + 1 < argc && std::atof(argv[i + 1]) > 0) {
            o.seconds = std::atof(argv[++i]);
        } else if (arg == "--pelmar" && i + 1 < argc) {
            const std::string value = argv[++i];
            const size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0)
                Fail(usage);
            o.pelmars.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else if (arg == "--rounds" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            o.rounds = std::atoi(argv[++i]);
        } else if (arg == "--baseline" && i + 1 < argc) {
            const std::string value = argv[++i];
            const size_t eq = value.find('=');
            const bool named = eq != std::string::npos && eq > 0 && value.find('/') > eq;
            o.baselines.emplace_back(
                named ? value.substr(0, eq) : "baseline " + std::to_string(o.baselines.size() + 1),
                named ? value.substr(eq + 1) : value);
        } else {
            Fail(usage);
        }
    }
    if (o.pelmars.empty() && o.pelmar)
        o.pelmars.emplace_back("Pelmar", PELMAR_PROGRAM);
    o.pelmars.insert(o.pelmars.begin(), o.baselines.begin(), o.baselines.end());
    return o;
}

void Run(const Options& options)
{
    std::string display;
    const pid_t server = StartXvfb(&display);
    if (server <= 0)
        Fail("Xvfb could not be started");
    std::vector<Result> results;
    try {
        XInput input(display);
        ScreenWatch screen(display);
        if (!input.ok() || !screen.ok())
            Fail("no XTest or DAMAGE on the X server " + display);
        // Round by round, each build in turn, the order turned by one each round.
        for (int round = 0; round < options.rounds; ++round) {
            for (size_t k = 0; k < options.pelmars.size(); ++k) {
                const auto& [name, program]
                    = options.pelmars[(k + size_t(round)) % options.pelmars.size()];
                PelmarSubject subject(program, display);
                results.push_back(Measure(name, true, subject, kTitle, input, screen, options));
            }
        }
        if (options.peers) {
            // A peer that cannot run here is reported and left out; the run goes on.
            const auto peer = [&](const char* name, const std::vector<std::string>& argv,
                                  const std::vector<std::pair<std::string, std::string>>& files) {
                try {
                    PeerSubject subject(
                        [&](const std::string& tty) {
                            std::vector<std::string> args;
                            for (const std::string& a : argv)
                                args.push_back(a == "TTY" ? tty : a);
                            return args;
                        },
                        display, files);
                    results.push_back(Measure(name, false, subject, "", input, screen, options));
                } catch (const std::exception& e) {
                    std::printf("%s left out: %s\n", name, e.what());
                }
            };
            peer("GTKTerm", { "gtkterm", "-p", "TTY", "-s", "115200", "-e", "-L" },
                { { ".gtktermrc", kGtkTermSettings } });
            peer("xterm + picocom",
                { "xterm", "-geometry", "80x24", "-e", "picocom", "-q", "-c", "-l", "-b", "115200",
                    "TTY" },
                {});
        }
    } catch (...) {
        StopXvfb(server);
        throw;
    }
    StopXvfb(server);
    Print(results);
    if (options.pelmars.size() > 1)
        PrintRatios(results, options.pelmars);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    XInitThreads();
    try {
        Run(ParseOptions(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stream_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
