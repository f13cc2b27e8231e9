// Exclusive opens of real pseudo-terminals among other programs: the exclusive flag, the UUCP
// lock files that Linux serial programs share, and letting go of both on every way out.
#include "platform/dos/dosdevice.h"
#include "platform/dos/internal/devices/dosclaim.h"
#include "seams/dostest.h"
#include "support/pty.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Openers of one port in processes of their own, let loose together (each spins on a flag in
// shared memory, so that they start within a microsecond or so): each claims the port, says
// whether it got it and keeps it until the openers are let go. They claim a descriptor of their
// own directly: DosOpen's flock of the device would let only one of them get that far, and the
// flag and the lock must hold against openers that take no such flock, as other programs.
class RacingOpeners {
public:
    RacingOpeners(int count, const std::string& path)
        : m_count(count)
    {
        void* pv = ::mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE,
            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(pv, MAP_FAILED);
        m_pGo = new (pv) std::atomic<bool>(false);
        EXPECT_EQ(::pipe(m_result), 0);
        EXPECT_EQ(::pipe(m_release), 0);
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0)
                Open(path);
            m_pids.push_back(pid);
        }
        ::close(m_result[1]);
        ::close(m_release[0]);
    }
    ~RacingOpeners()
    {
        m_pGo->store(true);
        ::close(m_result[0]);
        ::close(m_release[1]);
        for (pid_t pid : m_pids)
            ::waitpid(pid, nullptr, 0);
        ::munmap(m_pGo, sizeof *m_pGo);
    }

    // Lets them loose; what the claims returned (their low bytes), as "0 32 32 32", in the
    // order they came.
    std::string results()
    {
        m_pGo->store(true);
        std::string text;
        for (int i = 0; i < m_count; ++i) {
            unsigned char rc = 0xFF;
            EXPECT_EQ(::read(m_result[0], &rc, 1), 1);
            // Appended piece by piece: g++ 12 at -O3 takes "x" + a temporary for an overlap.
            if (!text.empty())
                text += ' ';
            text += std::to_string(rc);
        }
        return text;
    }

private:
    [[noreturn]] void Open(const std::string& path)
    {
        ::close(m_result[0]);
        ::close(m_release[1]);
        while (!m_pGo->load()) { }
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        int iClaim = -1;
        const APIRET rc = fd >= 0 ? dosclaim::Claim(fd, path, iClaim) : ERROR_OPEN_FAILED;
        const bool won = rc == NO_ERROR;
        const auto byte = static_cast<unsigned char>(rc);
        if (::write(m_result[1], &byte, 1) != 1)
            ::_exit(1);
        char ch;
        while (::read(m_release[0], &ch, 1) > 0) { }
        if (won)
            dosclaim::Release(iClaim);
        ::_exit(0);
    }

    int m_count;
    std::atomic<bool>* m_pGo = nullptr;
    int m_result[2] = { -1, -1 };
    int m_release[2] = { -1, -1 };
    std::vector<pid_t> m_pids;
};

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

// Each opener finds the lock stale and removes it; none may remove the lock another has just
// taken in its place, and only one may get the port.
TEST_F(Claim, OpenersRacingOnAStaleLockLeaveOneWinner)
{
    testsupport::TempDir dir { "pelmar-lock" };
    DosTestSetLockDirectory(dir.path().string());
    int rounds = 0;
    for (int tries = 0; rounds < 100 && tries < 150; ++tries) {
        PtyPair port; // a port of its own each round
        WriteFile(
            dir.path() / DosTestLockFileName(port.slavePath().c_str()), LockText(EndedProcess()));
        std::string results;
        {
            RacingOpeners openers(4, port.slavePath());
            results = openers.results();
        }
        std::istringstream codes(results);
        int winners = 0;
        for (int rc; codes >> rc;)
            winners += rc == 0;
        // A program outside the test that retries a vanished pty's name can claim this port
        // under the reused number: then none of the openers wins, and the flag stays theirs.
        if (winners == 0 && ExclusiveFlag(port.slavePath()) == 1)
            continue;
        ASSERT_EQ(winners, 1) << "round " << rounds << ", the claims returned " << results;
        ++rounds;
    }
    EXPECT_EQ(rounds, 100) << "the port was taken from outside too often";
}

// A line that hung up leaves its descriptor unable to clear the flag; the release clears it
// through a fresh one, but only on the tty it flagged, never on whatever the name leads to now.
TEST_F(Claim, AReleaseAfterAHangUpClearsOnlyItsOwnFlag)
{
    struct Row {
        const char* name;
        bool fSameDevice;
    };
    for (const Row row : { Row { "another device plugged in under the name", false },
             Row { "the device hung up by itself", true } }) {
        SCOPED_TRACE(row.name);
        PtyPair first;
        testsupport::DeviceLink link;
        link.pointTo(first.slavePath());
        HFILE hf = 0;
        ASSERT_EQ(OpenExclusive(link.path(), &hf), 0u);
        PtyPair second;
        int fdOther = -1;
        if (row.fSameDevice) {
            const int fd = ::open(first.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const bool fHungUp = fd >= 0 && ::ioctl(fd, TIOCVHANGUP) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!fHungUp) {
                DosClose(hf);
                GTEST_SKIP() << "no privilege to hang up a tty here";
            }
        } else {
            first.hangUp();
            link.pointTo(second.slavePath());
            fdOther
                = ::open(second.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_EQ(::ioctl(fdOther, TIOCEXCL), 0);
        }
        EXPECT_EQ(DosClose(hf), 0u);
        if (row.fSameDevice) {
            EXPECT_EQ(ExclusiveFlag(first.slavePath()), 0) << "the flag stayed on the device";
        } else {
            EXPECT_EQ(ExclusiveFlag(second.slavePath()), 1) << "the other's flag was cleared";
            ::ioctl(fdOther, TIOCNXCL);
            ::close(fdOther);
        }
        EXPECT_FALSE(fs::exists(LockPath(first.slavePath())));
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
