// The whole program on a network port whose server misbehaves (servers of the test's own on
// the loopback address): the window keeps answering, F3 and the end signal end it, memory stays
// bounded, and what went wrong is said, by a box or a mark in the log.
#include "base/appdata.h"
#include "platform/pm/pmwin.h"
#include "support/answerwatch.h"
#include "support/hostile.h"
#include "support/pm_fixture.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/tempdir.h"
#include "support/xserver.h"
#include "ui/statusline.h"
#include "view/logbuffer.h"
#include "view/scrolldata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using testsupport::HostileServer;
using Clock = std::chrono::steady_clock;

namespace {

PAPPDATA AppDataOf(HWND hwndFrame)
{
    const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
    return static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER))->pAppData;
}

std::vector<std::string> Rows(PAPPDATA pAppData)
{
    std::vector<std::string> rows;
    char ach[LOG_WIDTH_MAX + 1];
    for (ULONG row = 0; row < pAppData->PresentationParameters.ulLines; ++row)
        if (ULONG cch = QueryLogText(pAppData, row, 0, ach, sizeof ach))
            rows.emplace_back(ach, cch);
    return rows;
}

// AddressSanitizer keeps freed memory in its quarantine (a quarter of a gigabyte), so that the
// resident size there says nothing of the program's own: the bound holds in the other builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool RSS_MEANINGFUL = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool RSS_MEANINGFUL = false;
#else
constexpr bool RSS_MEANINGFUL = true;
#endif
#else
constexpr bool RSS_MEANINGFUL = true;
#endif

long RssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

struct Case {
    const char* name;
    HostileServer::Kind kind;
    // What must be said: a box's second line, or a row of the log (a mark, a line start).
    std::string box;
    std::string row;
    // How the status line ends, where it matters.
    std::string status;
    // The longest the window may keep a posted message waiting. A link start's break holds
    // posted messages for its two seconds by design, and the init string's write waits for a
    // server that takes nothing for the write time-out (3 s): a server that makes the link
    // start over and over shows both. The bounds leave a loaded machine (and the sanitizers)
    // room; a window the server holds misses them by far, as every server goes on for 20 s.
    long msAnswerBound;
};

constexpr const char* NO_STATUS = "";

const Case CASES[] = {
    { "EndlessSubnegotiation", HostileServer::Kind::EndlessSb, "", "XZzA1", NO_STATUS, 5000 },
    { "NopFlood", HostileServer::Kind::NopFlood, "", "XZzA1", NO_STATUS, 5000 },
    { "WillDoFloodRead", HostileServer::Kind::WillFlood, "", "XZzA1", NO_STATUS, 5000 },
    { "WillDoFloodNotRead", HostileServer::Kind::WillFloodNoRead, "", "[link lost]", NO_STATUS,
        8000 },
    { "EarlyDataFlood", HostileServer::Kind::EarlyFlood, "",
        "[data lost: * bytes before the port was ready]", NO_STATUS, 5000 },
    { "NegotiateAndDrop", HostileServer::Kind::NegotiateAndDrop, "",
        "[init string not sent: link lost]", NO_STATUS, 3000 },
    { "LateModemReport", HostileServer::Kind::LateModem, "", "XZzA1", "\xB3 CTS on", 5000 },
    { "CtsOffNothingHeldBack", HostileServer::Kind::CtsOff, "", "XZzA1", "connected \xB3 CTS off",
        5000 },
    { "ResetInNegotiation", HostileServer::Kind::ResetInNegotiation,
        "The server reset the connection", "", NO_STATUS, 5000 },
    { "RawServerBehindRfc2217", HostileServer::Kind::Raw,
        "The server does not answer Telnet: is it a raw TCP port? try tcp://", "", NO_STATUS,
        5000 },
};

bool RowMatches(const std::string& row, const std::string& pattern)
{
    const size_t iStar = pattern.find('*');
    if (iStar == std::string::npos)
        return row == pattern;
    const std::string head = pattern.substr(0, iStar), tail = pattern.substr(iStar + 1);
    return row.size() > head.size() + tail.size() && row.rfind(head, 0) == 0
        && row.compare(row.size() - tail.size(), tail.size(), tail) == 0;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

enum class End { F3, Signal };

class HostileServerProgram : public ::testing::TestWithParam<std::tuple<Case, End>> { };

} // namespace

TEST_P(HostileServerProgram, AnswersEndsAndSaysWhatHappened)
{
    // Named copies, not a structured binding: clang 14 lets no lambda capture a binding.
    const auto& c = std::get<0>(GetParam());
    const End end = std::get<1>(GetParam());
    HostileServer server(c.kind);
    testsupport::TempDir tmp { "pelmar-hostile" };
    std::ofstream(tmp.path() / "Pelmar.ini") << "[Pelmar]\nDevice = \"" << server.name() << "\"\n";

    // From the program's start on: the window system's own start-up (and a sanitizer's) is not
    // the server's doing.
    long kibStart = 0;
    long kibMost = 0;
    long msLongest = 0;
    std::vector<std::string> rows;
    std::string status;
    Clock::time_point tEndAsked;
    testsupport::ProgramRun program;
    program.endsItselfWithin = 20s;
    program.atLoop = [&](HWND hwndFrame) {
        PAPPDATA pAppData = AppDataOf(hwndFrame);
        kibStart = kibMost = RssKiB();
        {
            testsupport::AnswerWatch watch(pAppData->hab);
            const auto tEnd = Clock::now() + 5s;
            while (Clock::now() < tEnd) {
                testsupport::PumpFor(100ms);
                kibMost = std::max(kibMost, RssKiB());
            }
            watch.stop();
            msLongest = watch.longestMs();
        }
        rows = Rows(pAppData);
        char sz[512] = "";
        WinQueryWindowText(StatusLineWindow(), sizeof sz, sz);
        status = sz;
        tEndAsked = Clock::now();
        if (end == End::F3)
            WinPostMsg(WinWindowFromID(hwndFrame, FID_CLIENT), WM_CHAR,
                MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_F3));
        else
            ::kill(::getpid(), SIGTERM);
    };
    const int rc = program.run((tmp.path() / "pelmar").string());
    const auto msEnd
        = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - tEndAsked).count();

    std::cout << c.name << ": longest wait for an answer " << msLongest << " ms (bound "
              << c.msAnswerBound << "), end after " << msEnd << " ms (bound 10000), RSS +"
              << (kibMost - kibStart) / 1024 << " MiB (bound 50), " << server.connections()
              << " connections, " << program.boxes.size() << " boxes\n";
    EXPECT_TRUE(program.fReachedLoop);
    EXPECT_TRUE(program.fEndedItself) << "the program did not end by itself";
    EXPECT_EQ(rc, 0);
    EXPECT_LT(msEnd, 10000);
    EXPECT_LT(msLongest, c.msAnswerBound) << "the window did not answer for that long";
    if (RSS_MEANINGFUL) {
        EXPECT_LT(kibMost - kibStart, 50 * 1024);
    }
    if (!c.box.empty()) {
        ASSERT_EQ(program.boxes.size(), 1u);
        EXPECT_EQ(program.boxes[0].text, "Couldn't open '" + server.name() + "'\n" + c.box);
    } else {
        // A box at the first start at most; none for what the tries meet.
        EXPECT_LE(program.boxes.size(), 1u) << program.boxes.back().text;
    }
    if (!c.row.empty()) {
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
            [&](const std::string& row) { return RowMatches(row, c.row); }))
            << "no row " << c.row << " among " << rows.size() << " rows, the first "
            << (rows.empty() ? "" : rows.front())
            << "; boxes: " << (program.boxes.empty() ? "" : program.boxes.front().text);
    }
    // No command byte comes through as data.
    for (const std::string& row : rows)
        EXPECT_TRUE(row.find("kkk") == std::string::npos
            && row.find_first_of(std::string("\xff\xfb\xfd\xf1", 4)) == std::string::npos)
            << row;
    if (!c.status.empty()) {
        EXPECT_TRUE(status.size() >= c.status.size()
            && status.compare(status.size() - c.status.size(), c.status.size(), c.status) == 0)
            << status;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileServerProgram,
    ::testing::Combine(::testing::ValuesIn(CASES), ::testing::Values(End::F3, End::Signal)),
    [](const ::testing::TestParamInfo<std::tuple<Case, End>>& info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == End::F3 ? "_F3" : "_Signal");
    });

// The end signal while the program waits for a server's answer at its start (a raw port behind
// rfc2217:// says nothing for the whole bound): the wait ends, and the program with it.
TEST(HostileServerStart, TheEndSignalEndsTheWaitForTheServer)
{
    HostileServer server(HostileServer::Kind::Raw);
    testsupport::TempDir tmp { "pelmar-hostile" };
    std::filesystem::create_symlink(PELMAR_BINARY_DIR "/pelmar", tmp.path() / "pelmar");
    std::ofstream(tmp.path() / "Pelmar.ini") << "[Pelmar]\nDevice = \"" << server.name() << "\"\n";
    const pid_t pid = testsupport::Spawn({ (tmp.path() / "pelmar").string() },
        { "QT_QPA_PLATFORM=offscreen", "DBUS_SESSION_BUS_ADDRESS=disabled:" });
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 1000 && server.connections() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.connections(), 1) << "the program never connected";
    std::this_thread::sleep_for(300ms); // well into the 3 s wait
    const auto t0 = Clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    const bool fEnded = testsupport::WaitForExit(pid, &status, 10s);
    const auto msEnd
        = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    if (!fEnded) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::cout << "ended " << msEnd << " ms after the signal (bound 2500; the wait is 3000)\n";
    ASSERT_TRUE(fEnded);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(msEnd, 2500);
}

// F3 typed on a real X server while the start waits for a server that does not answer ends the
// program before that wait (3 s) would have ended by itself.
TEST(HostileServerStart, F3EndsTheWaitForTheServer)
{
    const testsupport::XServer x(testsupport::XServer::For::ChildProgramsOnly);
    ASSERT_TRUE(x.running()) << x.why();
    HostileServer server(HostileServer::Kind::Raw);
    testsupport::TempDir tmp { "pelmar-hostile" };
    std::filesystem::create_symlink(PELMAR_BINARY_DIR "/pelmar", tmp.path() / "pelmar");
    std::ofstream(tmp.path() / "Pelmar.ini") << "[Pelmar]\nDevice = \"" << server.name() << "\"\n";
    const pid_t pid = testsupport::Spawn({ (tmp.path() / "pelmar").string() },
        { "DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=disabled:" });
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 1000 && server.connections() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    const auto tConnected = Clock::now();
    ASSERT_EQ(server.connections(), 1) << "the program never connected";
    std::this_thread::sleep_for(300ms); // the window is up, well into the wait
    const auto t0 = Clock::now();
    int status = 0;
    const pid_t xdotool
        = testsupport::Spawn({ "xdotool", "key", "F3" }, { "DISPLAY=" + x.display() }, false);
    ASSERT_GT(xdotool, 0);
    EXPECT_TRUE(testsupport::WaitForExit(xdotool, &status, 10s) && WIFEXITED(status)
        && WEXITSTATUS(status) == 0)
        << "xdotool failed";
    const bool fEnded = testsupport::WaitForExit(pid, &status, 10s);
    const auto msEnd
        = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    const auto msSinceConnect
        = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - tConnected).count();
    if (!fEnded) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::cout << "ended " << msEnd << " ms after F3, " << msSinceConnect
              << " ms after the connection (bound 2500; the wait is 3000)\n";
    ASSERT_TRUE(fEnded);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(msSinceConnect, 2500) << "the wait ran its course: F3 did not end it";
}
