// The built program ended from outside, as a logout, a closed terminal, Ctrl-C or a service
// manager end it: through its own shutdown, with exit code 0 and the port left free.
#include "seams/dostest.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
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
    explicit Program(bool fExtBuffering, const std::string& more = "")
    {
        fs::create_symlink(PELMAR_BINARY_DIR "/pelmar", tmp.path() / "pelmar");
        std::string profile = "[Pelmar]\nDevice = " + pty.slavePath() + "\n" + more;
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

// A message box open when the signal comes is taken away as if closed, and the program ends
// through its shutdown. The box: the pty refuses the data format of the profile. A box that
// stayed would hold the program until someone closed it, so the wait is the usual generous one:
// a loaded machine may need more than the usual tenth of a second.
TEST(EndSignal, AMessageBoxOpenIsClosedAndTheProgramEndsThroughItsShutdown)
{
    const int signals[] = { SIGTERM, SIGINT, SIGHUP };
    std::vector<std::unique_ptr<Program>> programs;
    for (size_t i = 0; i < std::size(signals); ++i) {
        programs.push_back(std::make_unique<Program>(false, "LineControl = hex 07 02 00 00\n"));
        ASSERT_GT(programs.back()->pid, 0);
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(strsignal(signals[i]));
        Program& program = *programs[i];
        // The handshake of the device control block is set just before the line control that
        // the pty refuses; the box comes then.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return program.HoldsThePort() && program.pty.line().fHardwareHandshake; }, 20s))
            << "the program never held the port";
        const auto tSignal = std::chrono::steady_clock::now();
        ::kill(program.pid, signals[i]);
        int status = 0;
        ASSERT_TRUE(program.Ended(&status)) << "the box held the program";
        std::cout << strsignal(signals[i]) << ": ended "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - tSignal)
                         .count()
                  << " ms after the signal\n";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit code") << " "
            << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
        EXPECT_TRUE(program.LeftThePortFree());
    }
}

// A second signal that comes while the shutdown of the first is under way does not wait for it.
TEST(EndSignal, ASecondOneEndsTheProgramAtOnceAndLeavesThePortFree)
{
    Program program(false);
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return program.HoldsThePort(); }, 20s));
    // Pending together, the two are handled one right after the other.
    ::kill(program.pid, SIGTERM);
    ::kill(program.pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(program.Ended(&status)) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT))
        << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status)) : "");
    EXPECT_TRUE(program.LeftThePortFree());
}
