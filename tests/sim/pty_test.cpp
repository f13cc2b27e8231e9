// The built pelmar-sim over a real pseudo-terminal, opened the way Pelmar opens its device.
#include "support/tempdir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::WaitUntil;

// The build tells this test where it put the program.
std::string SimProgram()
{
    return PELMAR_SIM_PROGRAM;
}

// Starts pelmar-sim with its stdout on a pipe; returns its pid, or -1.
pid_t StartSim(const std::vector<std::string>& args, int& out)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), SimProgram());
    std::vector<char*> pointers;
    for (auto& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    close(pipeFds[1]);
    out = pipeFds[0];
    return pid;
}

// Reads from fd until the bytes received hold the given number of prompts, the end of a pipe
// is reached or the time-out passes. Returns what arrived.
std::string ReadUntil(int fd, size_t prompts, char prompt = ']')
{
    std::string received;
    WaitUntil([&] {
        pollfd ready { fd, POLLIN, 0 };
        if (poll(&ready, 1, 0) == 1) {
            char buffer[4096];
            const ssize_t length = read(fd, buffer, sizeof buffer);
            if (length > 0)
                received.append(buffer, size_t(length));
            else if (length == 0)
                return true;
        }
        return size_t(std::count(received.begin(), received.end(), prompt)) >= prompts;
    });
    return received;
}

// Opens the device as Pelmar does: exclusive for other opens and locked for everyone else.
int OpenLikePelmar(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path << ": " << strerror(errno);
    if (fd < 0)
        return -1;
    EXPECT_EQ(ioctl(fd, TIOCEXCL), 0) << strerror(errno);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << strerror(errno);
    termios mode {};
    tcgetattr(fd, &mode);
    cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    EXPECT_EQ(tcsetattr(fd, TCSANOW, &mode), 0);
    return fd;
}

void CloseLikePelmar(int fd)
{
    ioctl(fd, TIOCNXCL);
    close(fd);
}

// Checks that every line of the log starts with a time "HH:MM:SS.mmm " and returns the log
// without those times.
std::string WithoutTimes(const std::string& log)
{
    const std::string shape = "00:00:00.000 ";
    std::istringstream lines(log);
    std::string rest;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_GT(line.size(), shape.size()) << line;
        for (size_t i = 0; i < shape.size() && i < line.size(); ++i) {
            const bool digit = line[i] >= '0' && line[i] <= '9';
            EXPECT_TRUE(shape[i] == '0' ? digit : line[i] == shape[i]) << line;
        }
        rest += line.substr(std::min(line.size(), shape.size())) + "\n";
    }
    return rest;
}

bool Exited(pid_t pid, int& status)
{
    return WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10s);
}

class SimOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tmp.path();
        link = (dir / "ttySIM").string();
        logPath = (dir / "sim.log").string();
        pid = StartSim({ "--link", link, "--log", logPath, "--quiet" }, out);
        ASSERT_GT(pid, 0);
        std::string line = ReadUntil(out, 1, '\n');
        ASSERT_FALSE(line.empty()) << "no path printed";
        slavePath = line.substr(0, line.find('\n'));
        ASSERT_EQ(fs::read_symlink(link), slavePath);
        fd = OpenLikePelmar(link);
        ASSERT_GE(fd, 0);
    }

    void TearDown() override
    {
        if (fd >= 0)
            CloseLikePelmar(fd);
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            EXPECT_TRUE(Exited(pid, status));
        }
        if (out >= 0)
            close(out);
    }

    // Sends bytes and returns the reply, read until it holds as many prompts as expected.
    std::string Exchange(const std::string& sent, const std::string& expected)
    {
        EXPECT_EQ(write(fd, sent.data(), sent.size()), ssize_t(sent.size()));
        return ReadUntil(fd, size_t(std::count(expected.begin(), expected.end(), ']')));
    }

    std::string Log()
    {
        std::ifstream file(logPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    testsupport::TempDir tmp { "pelmar-sim" };
    fs::path dir;
    std::string link, logPath, slavePath;
    pid_t pid = -1;
    int out = -1;
    int fd = -1;
};

struct Step {
    std::string sent;
    std::string reply;
};

// One session, in order: the state carries from row to row.
TEST_F(SimOnPty, AnswersCommandLines)
{
    const Step steps[] = {
        { "Y\r", "" }, // mixed mode: no lead-in, no answer; the next row shows it
        { "XZzA1\r", "]" },
        { "Y\r", "Pwr On\rHalt Off\rP50 Off\r]" },
        { "l 3,64,1,f\r", "]" },
        { "L 33\b\r", "L 3 64 1 f 0 0 0 0\r]" },
        { "Y" + std::string(62, ' ') + "\r", "Syntax Error\r]" },
        { "Q 1\r", "Syntax Error\r]" },
        { ".\r", "]" },
        { "L 1,20\r", "Pwr Off\r]" },
        { "T 3,r\r", "Power is Off!\r]" },
        { "!\r", "]" },
        { "ZzA0\r", "]" },
        { "XY\r", "Pwr On\rHalt Off\rP50 On\r]" },
    };
    for (const Step& step : steps) {
        if (step.reply.empty()) {
            ASSERT_EQ(write(fd, step.sent.data(), step.sent.size()), ssize_t(step.sent.size()));
            continue;
        }
        EXPECT_EQ(Exchange(step.sent, step.reply), step.reply) << "sent " << step.sent;
    }
}

// The simulator keeps a slave descriptor of its own: the terminal's close must not hang up
// the line, and that descriptor must not stop the next exclusive open.
TEST_F(SimOnPty, TerminalClosesAndReopensExclusively)
{
    EXPECT_EQ(Exchange("XL 5,9\r", "]"), "]");
    for (int round = 0; round < 3; ++round) {
        CloseLikePelmar(fd);
        fd = OpenLikePelmar(link);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(Exchange("XL 5\r", "L 5 9 0 f 0 0 0 0\r]"), "L 5 9 0 f 0 0 0 0\r]");
    }
}

// Pelmar ends a break by flushing its output, then its input. A pty carries no break, so that
// pair of flushes resets the interface; an input flush alone does not.
TEST_F(SimOnPty, OutputThenInputFlushActsAsBreak)
{
    ASSERT_EQ(Exchange("XZzA1\r", "]"), "]");
    ASSERT_EQ(tcflush(fd, TCIFLUSH), 0);
    EXPECT_EQ(Exchange("Y\r", "P50 Off\r]"), "Pwr On\rHalt Off\rP50 Off\r]");

    EXPECT_EQ(Exchange("L 1", ""), ""); // a half line, to be thrown away by the break
    ASSERT_EQ(tcflush(fd, TCOFLUSH), 0);
    ASSERT_EQ(tcflush(fd, TCIFLUSH), 0);
    // "Y" without lead-in is ignored again; the first answer is that of the lead-in line.
    EXPECT_EQ(Exchange("Y\rXY\r", "]"), "Pwr On\rHalt Off\rP50 On\r]");
    EXPECT_TRUE(WaitUntil([&] { return Log().find("[break]") != std::string::npos; }));
    const std::string log = Log();
    EXPECT_EQ(log.find("[break]"), log.rfind("[break]")) << log;
}

TEST_F(SimOnPty, LogsEveryByteWithATimePerChunk)
{
    ASSERT_EQ(Exchange("XZzA1\r", "]"), "]");
    const std::string junk("L 1\0\b\x90\"\\\r", 9);
    EXPECT_EQ(Exchange(junk, "]"), "Syntax Error\r]");
    ASSERT_TRUE(WaitUntil([&] { return Log().find("\\r\"\n", 14) != Log().rfind("\\r\"\n"); }));
    EXPECT_EQ(WithoutTimes(Log()), "\"XZzA1\\r\"\n\"L 1\\x00\\b\\x90\\\"\\\\\\r\"\n") << Log();
}

// --link replaces a stale link of an earlier run, but never a file that is not a link.
TEST(SimLink, ReplacesOnlySymbolicLinks)
{
    const std::string link = "/tmp/pelmar-sim-link-" + std::to_string(getpid());
    fs::remove(link);
    fs::create_symlink("/nonexistent", link);
    int out = -1;
    pid_t pid = StartSim({ "--link", link, "--quiet" }, out);
    ASSERT_GT(pid, 0);
    const std::string path = ReadUntil(out, 1, '\n');
    EXPECT_EQ(fs::read_symlink(link).string() + "\n", path);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(Exited(pid, status));
    close(out);

    std::ofstream(link) << "keep me";
    pid = StartSim({ "--link", link, "--quiet" }, out);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Exited(pid, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadUntil(out, 1, '\n'), "") << "no path for a station that did not start";
    std::ifstream kept(link);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
    close(out);
    fs::remove(link);
}

class SimExit : public ::testing::TestWithParam<int> { };

TEST_P(SimExit, EndsCleanlyOnStopSignal)
{
    const std::string link = "/tmp/pelmar-sim-exit-" + std::to_string(getpid());
    int out = -1;
    const pid_t pid = StartSim({ "--link", link, "--quiet" }, out);
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(ReadUntil(out, 1, '\n').empty());
    ASSERT_TRUE(fs::is_symlink(link));
    kill(pid, GetParam());
    int status = 0;
    ASSERT_TRUE(Exited(pid, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::is_symlink(link));
    close(out);
}

INSTANTIATE_TEST_SUITE_P(Signals, SimExit, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The simulator is started by a process that then ends without stopping it. As subreaper this
// test inherits the orphan and can see how it ends.
TEST(SimParent, EndsWhenItsParentGoes)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string link = "/tmp/pelmar-sim-orphan-" + std::to_string(getpid());
    int pidPipe[2];
    ASSERT_EQ(pipe(pidPipe), 0);
    const pid_t middle = fork();
    if (middle == 0) {
        int out = -1;
        const pid_t sim = StartSim({ "--link", link, "--quiet" }, out);
        const std::string line = ReadUntil(out, 1, '\n');
        if (sim > 0 && !line.empty())
            (void)!write(pidPipe[1], &sim, sizeof sim);
        _exit(0);
    }
    close(pidPipe[1]);
    pid_t sim = -1;
    ASSERT_EQ(read(pidPipe[0], &sim, sizeof sim), ssize_t(sizeof sim));
    close(pidPipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(middle, &status, 0), middle);
    ASSERT_TRUE(Exited(sim, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::is_symlink(link));
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

} // namespace

namespace {

// A delay that is not a number of milliseconds in range is refused before anything starts.
TEST(SimDelay, RefusesABadDelay)
{
    for (const char* value : { "-1", "60001", "300ms", "", "x" }) {
        SCOPED_TRACE(value);
        int out = -1;
        const pid_t pid = StartSim({ "--delay", value, "--quiet" }, out);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(ReadUntil(out, 1, '\n'), "") << "it started";
        int status = 0;
        ASSERT_TRUE(Exited(pid, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        close(out);
    }
}

} // namespace
