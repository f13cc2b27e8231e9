// The built program ended from outside, as a logout, a closed terminal, Ctrl-C or a service
// manager end it: through its own shutdown, with exit code 0 and the port left free.
#include "platform/dos/dostest.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using testsupport::ExclusiveFlag;

namespace fs = std::filesystem;

namespace {

constexpr const char* DCB_WITHOUT_BUFFERING
    = "hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 00";

// One Pelmar on a pty of its own, started through a link in a fresh directory so that its
// profile lies there.
struct Program {
    explicit Program(bool fExtBuffering)
    {
        fs::create_symlink(PELMAR_BINARY_DIR "/pelmar", tmp.path() / "pelmar");
        std::string profile = "[Pelmar]\nDevice = " + pty.slavePath() + "\n";
        // A pty has no UART FIFO: with extended buffering asked for, a message box stops the start.
        if (!fExtBuffering)
            profile += std::string("DcbParameters = ") + DCB_WITHOUT_BUFFERING + "\n";
        testsupport::WriteFile(tmp.path() / "Pelmar.ini", profile);
        lock = "/run/lock/" + DosTestLockFileName(pty.slavePath().c_str());
        pid = testsupport::Spawn({ (tmp.path() / "pelmar").string() },
            { "QT_QPA_PLATFORM=offscreen", "DBUS_SESSION_BUS_ADDRESS=disabled:" });
    }
    ~Program()
    {
        if (pid > 0 && !fEnded) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Only where /run/lock lets this user write does the program take a lock file.
    bool HoldsThePort() const
    {
        return ExclusiveFlag(pty.slavePath()) == 1 && (fs::exists(lock) || !fLockDir);
    }
    bool LeftThePortFree() const
    {
        return ExclusiveFlag(pty.slavePath()) == 0 && !fs::exists(lock);
    }
    bool Ended(int* pStatus, std::chrono::milliseconds timeout = 20s)
    {
        fEnded = testsupport::WaitForExit(pid, pStatus, timeout);
        return fEnded;
    }

    testsupport::TempDir tmp { "pelmar-signal" };
    testsupport::PtyPair pty;
    std::string lock;
    bool fLockDir = ::access("/run/lock", W_OK) == 0;
    pid_t pid = -1;
    bool fEnded = false;
};

// Whether a signal sent to the process is still waiting to be delivered.
bool Pending(pid_t pid, int signo)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("ShdPnd:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signo - 1)) & 1;
    }
    return false;
}

} // namespace

TEST(EndSignal, EndsTheProgramThroughItsShutdown)
{
    const int signals[] = { SIGTERM, SIGINT, SIGHUP };
    std::vector<std::unique_ptr<Program>> programs;
    for (size_t i = 0; i < std::size(signals); ++i) {
        programs.push_back(std::make_unique<Program>(false));
        ASSERT_GT(programs.back()->pid, 0);
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(strsignal(signals[i]));
        Program& program = *programs[i];
        ASSERT_TRUE(testsupport::WaitUntil([&] { return program.HoldsThePort(); }, 20s))
            << "the program never held the port";
        ::kill(program.pid, signals[i]);
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(strsignal(signals[i]));
        int status = 0;
        ASSERT_TRUE(programs[i]->Ended(&status)) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit code") << " "
            << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
        EXPECT_TRUE(programs[i]->LeftThePortFree());
    }
}

// A message box holds the shutdown back until the user closes it; a second signal does not wait.
TEST(EndSignal, ASecondOneEndsTheProgramAtOnceAndLeavesThePortFree)
{
    Program program(true);
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return program.HoldsThePort(); }, 20s));
    ::kill(program.pid, SIGTERM);
    // Two signals of one kind that are pending together arrive as one, and a sanitizer may hold
    // one back a while before the handler sees it: another goes out each time the last one has
    // been taken, until the program ends.
    int status = 0;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            if (!Pending(program.pid, SIGTERM))
                ::kill(program.pid, SIGTERM);
            return program.Ended(&status, 0ms);
        },
        20s))
        << "a second signal did not end the program";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(program.LeftThePortFree());
}
