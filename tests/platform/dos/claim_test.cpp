// Exclusive opens of real pseudo-terminals among other programs: the exclusive flag, the UUCP
// lock files that Linux serial programs share, and letting go of both on every way out.
#include "platform/dos/dosdevice.h"
#include "platform/dos/dostest.h"
#include "support/pty.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::ExclusiveFlag;
using testsupport::PtyPair;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

APIRET OpenExclusive(const std::string& name, HFILE* phf)
{
    ULONG ulAction = 0;
    return DosOpen(name.c_str(), phf, &ulAction, 0, FILE_NORMAL,
        OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
        OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr);
}

std::string LockPath(const std::string& name)
{
    return "/run/lock/" + DosTestLockFileName(name.c_str());
}

std::string LockText(long pid)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%10ld\n", pid);
    return sz;
}

// Another program that runs until the test lets it end.
class OtherProgram {
public:
    OtherProgram()
    {
        int afd[2];
        EXPECT_EQ(::pipe(afd), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            char ch;
            ::close(afd[1]);
            while (::read(afd[0], &ch, 1) < 0) { }
            ::_exit(0);
        }
        ::close(afd[0]);
        m_fdRelease = afd[1];
    }
    ~OtherProgram()
    {
        ::close(m_fdRelease);
        ::waitpid(m_pid, nullptr, 0);
    }
    long pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_fdRelease = -1;
};

long EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

class Claim : public ::testing::Test {
protected:
    void TearDown() override
    {
        ::unlink(LockPath(pty.slavePath()).c_str());
        DosTestReset();
        DosTestSetLockDirectory("/run/lock");
    }
    PtyPair pty;
};

} // namespace

TEST_F(Claim, APortInUseIsRefusedAndLeftToItsHolder)
{
    struct Row {
        const char* name;
        std::function<void(const std::string& path)> take;
    };
    OtherProgram other;
    int fdHolder = -1;
    const Row rows[] = {
        { "flag set by another program",
            [&](const std::string& path) {
                fdHolder = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_EQ(::ioctl(fdHolder, TIOCEXCL), 0);
            } },
        { "lock file of a running program",
            [&](const std::string& path) { WriteFile(LockPath(path), LockText(other.pid())); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = pty.slavePath();
        row.take(path);
        const std::string lock = ReadFile(LockPath(path));
        const int fExcl = ExclusiveFlag(path);
        HFILE hf = 0;
        EXPECT_EQ(OpenExclusive(path, &hf), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(ReadFile(LockPath(path)), lock) << "the holder's lock is untouched";
        EXPECT_EQ(ExclusiveFlag(path), fExcl) << "the holder's flag is untouched";
        if (fdHolder >= 0) {
            ::ioctl(fdHolder, TIOCNXCL);
            ::close(fdHolder);
            fdHolder = -1;
        }
        ::unlink(LockPath(path).c_str());
    }
}

TEST_F(Claim, AnOpenPortHoldsTheFlagAndALockNamedAfterItsNode)
{
    testsupport::DeviceLink link;
    link.pointTo(pty.slavePath());
    ASSERT_EQ(LockPath(link.path()), LockPath(pty.slavePath()));
    EXPECT_EQ(LockPath("/dev/pts/3"), "/run/lock/LCK..pts_3");

    HFILE hf = 0;
    ASSERT_EQ(OpenExclusive(link.path(), &hf), 0u);
    EXPECT_EQ(ReadFile(LockPath(pty.slavePath())), LockText(::getpid()));
    EXPECT_EQ(ExclusiveFlag(pty.slavePath()), 1);
    HFILE hfSecond = 0;
    EXPECT_EQ(OpenExclusive(pty.slavePath(), &hfSecond), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadFile(LockPath(pty.slavePath())), LockText(::getpid()));

    ASSERT_EQ(DosClose(hf), 0u);
    EXPECT_FALSE(fs::exists(LockPath(pty.slavePath())));
    EXPECT_EQ(ExclusiveFlag(pty.slavePath()), 0);
}

TEST_F(Claim, AStaleLockIsTakenOver)
{
    for (const std::string& text :
        { LockText(EndedProcess()), std::string("junk\n"), std::string() }) {
        SCOPED_TRACE("lock holding '" + text + "'");
        WriteFile(LockPath(pty.slavePath()), text);
        HFILE hf = 0;
        ASSERT_EQ(OpenExclusive(pty.slavePath(), &hf), 0u);
        EXPECT_EQ(ReadFile(LockPath(pty.slavePath())), LockText(::getpid()));
        DosClose(hf);
    }
}

TEST_F(Claim, ALockDirectoryThatCannotBeWrittenIsNoError)
{
    testsupport::TempDir tmp { "pelmar-lock" };
    WriteFile(tmp.path() / "file", "x");
    for (const fs::path& dir : { tmp.path() / "missing", tmp.path() / "file" }) {
        SCOPED_TRACE(dir.string());
        DosTestSetLockDirectory(dir.string());
        HFILE hf = 0;
        ASSERT_EQ(OpenExclusive(pty.slavePath(), &hf), 0u);
        EXPECT_EQ(ExclusiveFlag(pty.slavePath()), 1);
        EXPECT_EQ(DosClose(hf), 0u);
        EXPECT_EQ(ExclusiveFlag(pty.slavePath()), 0);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

// Qt ends the process with exit() when the X server goes away; the program's shutdown never
// runs, and a pty would otherwise refuse every later opener but root.
TEST_F(Claim, ExitLetsGoOfTheFlagAndTheLock)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        HFILE hf = 0;
        if (OpenExclusive(pty.slavePath(), &hf) != 0 || ExclusiveFlag(pty.slavePath()) != 1
            || ReadFile(LockPath(pty.slavePath())) != LockText(::getpid()))
            ::_exit(2);
        std::exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 1) << "the child did not hold the port";
    EXPECT_EQ(ExclusiveFlag(pty.slavePath()), 0);
    EXPECT_FALSE(fs::exists(LockPath(pty.slavePath())));
}

TEST_F(Claim, ReleasingTheLocksLeavesTheHandleWorking)
{
    HFILE hf = 0;
    ASSERT_EQ(OpenExclusive(pty.slavePath(), &hf), 0u);
    DosReleaseDeviceLocks();
    EXPECT_EQ(ExclusiveFlag(pty.slavePath()), 0);
    EXPECT_FALSE(fs::exists(LockPath(pty.slavePath())));
    ULONG cb = 0;
    EXPECT_EQ(DosWrite(hf, "ok", 2, &cb), 0u);
    EXPECT_EQ(pty.receive(2), "ok");

    // The port is no longer this process's: a lock another program takes now stays.
    OtherProgram other;
    WriteFile(LockPath(pty.slavePath()), LockText(other.pid()));
    EXPECT_EQ(DosClose(hf), 0u);
    EXPECT_EQ(ReadFile(LockPath(pty.slavePath())), LockText(other.pid()));
}
