// Device handles, reads and writes on real pseudo-terminals, files and pipes.
#include "platform/dos/dosdevice.h"
#include "platform/dos/dosthread.h"
#include "seams/dostest.h"
#include "support/pty.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using testsupport::PtyPair;
using testsupport::WaitUntil;

namespace {

constexpr ULONG OPEN_FLAGS = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
constexpr ULONG OPEN_EXCLUSIVE = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE;

APIRET Open(const std::string& name, HFILE* phf, ULONG mode = OPEN_EXCLUSIVE)
{
    ULONG ulAction = 0;
    return DosOpen(name.c_str(), phf, &ulAction, 0, FILE_NORMAL, OPEN_FLAGS, mode, nullptr);
}

// Read time-out in hundredths and the read mode, everything else as a port's defaults.
void SetReadTimeout(HFILE hf, USHORT usTimeout, BYTE fbMode)
{
    BYTE ab[12] = {};
    ASSERT_EQ(
        DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, ab, 12, nullptr), 0u);
    DCBINFO dcb;
    std::memcpy(&dcb, ab, sizeof dcb);
    dcb.usReadTimeout = usTimeout;
    dcb.usWriteTimeout = usTimeout;
    dcb.fbTimeout = fbMode;
    ASSERT_EQ(DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_SETDCBINFO, &dcb, sizeof dcb, nullptr, nullptr, 0,
                  nullptr),
        0u);
}

// Reads in requests of at most cbEach bytes until cbWanted bytes have come, a read fails, or
// ten seconds pass; *pcReads counts the reads that brought something.
std::string ReadUntil(HFILE hf, size_t cbWanted, ULONG cbEach = 64, int* pcReads = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string got;
    std::vector<char> buffer(cbEach);
    while (got.size() < cbWanted && std::chrono::steady_clock::now() < deadline) {
        ULONG cb = 0;
        if (DosRead(hf, buffer.data(), cbEach, &cb) != NO_ERROR)
            break;
        got.append(buffer.data(), cb);
        if (pcReads && cb > 0)
            ++*pcReads;
    }
    return got;
}

struct TempFile {
    TempFile(const std::string& content = {})
    {
        char achName[] = "/tmp/pelmar-file-XXXXXX";
        int fd = ::mkstemp(achName);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
        ::close(fd);
        path = achName;
    }
    ~TempFile() { ::unlink(path.c_str()); }
    std::string path;
};

struct TempFifo {
    TempFifo()
    {
        char achDir[] = "/tmp/pelmar-fifo-XXXXXX";
        dir = ::mkdtemp(achDir);
        path = dir + "/fifo";
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    ~TempFifo()
    {
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
    }
    std::string dir;
    std::string path;
};

} // namespace

TEST(DeviceNames, MapToPaths)
{
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        { "COM1", "/dev/ttyS0" },
        { "com2", "/dev/ttyS1" },
        { "Com12", "/dev/ttyS11" },
        { "COM0", "/dev/COM0" },
        { "COMX", "/dev/COMX" },
        { "COM", "/dev/COM" },
        { "ttyUSB0", "/dev/ttyUSB0" },
        { "/tmp/x", "/tmp/x" },
        { "pts/3", "pts/3" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DosTestDevicePath(c.name), c.path) << c.name;
}

TEST(DeviceOpen, MissingDeviceFailsAndCreatesNothing)
{
    HFILE hf = 0;
    EXPECT_NE(Open("/tmp/pelmar-no-such-device", &hf), 0u);
    struct stat st;
    EXPECT_NE(::stat("/tmp/pelmar-no-such-device", &st), 0);
    EXPECT_NE(Open("", &hf), 0u);
}

TEST(DeviceOpen, ReportsHandleTypes)
{
    PtyPair pty;
    TempFile file("x");
    TempFifo fifo;
    int fdFifoWriter
        = ::open(fifo.path.c_str(), O_RDWR | O_NONBLOCK); // keeps the open from waiting
    struct Case {
        std::string name;
        ULONG type;
    } cases[] = { { pty.slavePath(), HANDTYPE_DEVICE }, { "null", HANDTYPE_DEVICE },
        { file.path, HANDTYPE_FILE }, { fifo.path, HANDTYPE_PIPE } };
    for (const Case& c : cases) {
        HFILE hf = 0;
        ASSERT_EQ(Open(c.name, &hf), 0u) << c.name;
        ULONG type = 99, attr = 99;
        EXPECT_EQ(DosQueryHType(hf, &type, &attr), 0u);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(DosClose(hf), 0u);
        EXPECT_EQ(DosQueryHType(hf, &type, &attr), ERROR_INVALID_HANDLE) << c.name;
    }
    ::close(fdFifoWriter);
}

TEST(DeviceOpen, ClosedHandleNumbersAreNeverIssuedAgain)
{
    TempFile file;
    HFILE first = 0, second = 0;
    ASSERT_EQ(Open(file.path, &first, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE), 0u);
    ASSERT_EQ(DosClose(first), 0u);
    ASSERT_EQ(Open(file.path, &second, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE), 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(DosClose(first), ERROR_INVALID_HANDLE);
    ULONG cb = 0;
    char ch;
    EXPECT_EQ(DosRead(first, &ch, 1, &cb), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosClose(second), 0u);
}

TEST(ExclusiveOpen, RefusesASecondOpenerInThisProcess)
{
    PtyPair pty;
    HFILE hf = 0, hfSecond = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    EXPECT_EQ(Open(pty.slavePath(), &hfSecond), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Open(pty.slavePath(), &hfSecond, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYREADWRITE),
        ERROR_SHARING_VIOLATION);
    ASSERT_EQ(DosClose(hf), 0u);
    ASSERT_EQ(Open(pty.slavePath(), &hfSecond), 0u);
    EXPECT_EQ(DosClose(hfSecond), 0u);
}

// This process runs as root here, which TIOCEXCL does not stop; flock does.
TEST(ExclusiveOpen, RefusesAnotherProcess)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        HFILE hfChild = 0;
        ::_exit(Open(pty.slavePath(), &hfChild) == ERROR_SHARING_VIOLATION ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process opened it";
    EXPECT_EQ(DosClose(hf), 0u);
}

TEST(ExclusiveOpen, LeavesTheTtyOpenableAfterClose)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    int fExcl = 0;
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &fExcl), 0);
    EXPECT_EQ(fExcl, 1);
    ASSERT_EQ(DosClose(hf), 0u);
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &fExcl), 0);
    EXPECT_EQ(fExcl, 0) << "TIOCEXCL left set: other programs could not open the port";
    ::close(fd);
}

// A read pending in another thread must end when the handle is closed. Closing the descriptor
// alone would not end it, and it would then read from whatever took the descriptor's number.
TEST(DeviceRead, CloseEndsAPendingReadAtOnce)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 6000, MODE_WAIT_READ_TIMEOUT); // a minute: the close must not wait for it
    std::atomic<bool> fDone { false };
    APIRET rcRead = 0;
    ULONG cbRead = 0;
    char ach[64];
    std::thread reader([&] {
        rcRead = DosRead(hf, ach, sizeof ach, &cbRead);
        fDone = true;
    });
    std::this_thread::sleep_for(50ms); // let the read begin waiting; the result is the same if not
    ASSERT_EQ(DosClose(hf), 0u);
    PtyPair other;
    HFILE hfOther = 0;
    ASSERT_EQ(Open(other.slavePath(), &hfOther), 0u);
    other.send("not for the old handle");
    EXPECT_TRUE(WaitUntil([&] { return fDone.load(); }, 5s)) << "the read went on after close";
    reader.join();
    EXPECT_NE(rcRead, 0u);
    EXPECT_EQ(cbRead, 0u);
    DosClose(hfOther);
}

TEST(DeviceRead, WaitForSomethingReturnsWhatIsThereOrNothingAfterTheTimeout)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 5, MODE_WAIT_READ_TIMEOUT);
    char ach[64];
    ULONG cb = 99;
    EXPECT_EQ(DosRead(hf, ach, sizeof ach, &cb), 0u);
    EXPECT_EQ(cb, 0u);
    pty.send("abc");
    EXPECT_EQ(ReadUntil(hf, 3), "abc");
    DosClose(hf);
}

// The reader starts before the line is configured, so its first read begins in the port's
// first mode (a normal read of a minute) and must follow the configuration that comes after.
TEST(DeviceRead, APendingReadFollowsNewSettings)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 6000, MODE_READ_TIMEOUT);
    std::atomic<bool> fDone { false };
    std::string got;
    std::thread reader([&] {
        char ach[64];
        ULONG cb = 0;
        EXPECT_EQ(DosRead(hf, ach, sizeof ach, &cb), 0u);
        got.assign(ach, cb);
        fDone = true;
    });
    std::this_thread::sleep_for(50ms); // let the read begin waiting; the result is the same if not
    SetReadTimeout(hf, 6000, MODE_WAIT_READ_TIMEOUT);
    pty.send("ab");
    EXPECT_TRUE(WaitUntil([&] { return fDone.load(); }, 5s)) << "the read kept the old mode";
    if (!fDone)
        DosClose(hf);
    reader.join();
    EXPECT_EQ(got, "ab");
    DosClose(hf);
}

// The reader's first read begins in the port's first mode and has often taken a few bytes when
// the configuration switches it to wait-for-something: it must hand them over then, not sit on
// them for the whole new time-out.
TEST(DeviceRead, ANormalReadSwitchedToWaitForSomethingHandsOverWhatItHolds)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 6000, MODE_READ_TIMEOUT);
    std::atomic<bool> fDone { false };
    std::string got;
    std::thread reader([&] {
        char ach[64];
        ULONG cb = 0;
        EXPECT_EQ(DosRead(hf, ach, sizeof ach, &cb), 0u);
        got.assign(ach, cb);
        fDone = true;
    });
    pty.send("ab");
    std::this_thread::sleep_for(50ms); // let the read take "ab"; if it has not, it passes anyway
    SetReadTimeout(hf, 6000, MODE_WAIT_READ_TIMEOUT);
    EXPECT_TRUE(WaitUntil([&] { return fDone.load(); }, 5s)) << "the read held its bytes";
    if (!fDone)
        DosClose(hf);
    reader.join();
    EXPECT_EQ(got, "ab");
    DosClose(hf);
}

TEST(DeviceRead, NormalModeFillsTheBuffer)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 200, MODE_READ_TIMEOUT);
    std::thread peer([&] {
        pty.send("ab");
        std::this_thread::sleep_for(100ms);
        pty.send("cd");
    });
    char ach[4];
    ULONG cb = 0;
    EXPECT_EQ(DosRead(hf, ach, sizeof ach, &cb), 0u);
    peer.join();
    EXPECT_EQ(std::string(ach, cb), "abcd");
    DosClose(hf);
}

// Once the peer of a tty has gone every read returns 0 bytes at once; a reader loop would spin.
TEST(DeviceRead, HangUpIsAnErrorNotZeroBytes)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 6000, MODE_WAIT_READ_TIMEOUT);
    pty.send("last");
    std::this_thread::sleep_for(50ms);
    pty.hangUp();
    char ach[64];
    ULONG cb = 0;
    std::string got;
    APIRET rc;
    while ((rc = DosRead(hf, ach, sizeof ach, &cb)) == 0 && cb > 0)
        got.append(ach, cb);
    EXPECT_NE(rc, 0u);
    EXPECT_TRUE(got.empty() || got == "last") << got;
    DosClose(hf);
}

// A tty is read a queueful ahead of small requests; what the requests take must still be the
// stream, whole and in order.
TEST(DeviceRead, SmallReadsTakeAStreamWholeAndInOrder)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 100, MODE_WAIT_READ_TIMEOUT);
    std::string sent(20000, '\0');
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = char('A' + i * 7 % 53);
    std::thread peer([&] { pty.send(sent); }); // more than the pty holds at once
    const std::string got = ReadUntil(hf, sent.size(), 7);
    peer.join();
    EXPECT_TRUE(got == sent) << got.size() << " bytes arrived";
    DosClose(hf);
}

// The break ends with an input flush, which must also drop what was read ahead of the program.
TEST(DeviceRead, AnInputFlushAlsoDropsWhatWasReadAhead)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 100, MODE_WAIT_READ_TIMEOUT);
    std::string old;
    for (int i = 0; i < 500; ++i)
        old += "before";
    pty.send(old);
    char ach[64];
    ULONG cb = 0;
    ASSERT_EQ(DosRead(hf, ach, 6, &cb), 0u);
    EXPECT_EQ(std::string(ach, cb), "before");
    ASSERT_EQ(
        DosDevIOCtl(hf, IOCTL_GENERAL, DEV_FLUSHINPUT, nullptr, 0, nullptr, nullptr, 0, nullptr),
        0u);
    pty.send("after");
    EXPECT_EQ(ReadUntil(hf, 5), "after");
    DosClose(hf);
}

// Bytes that come one at a time are handed over in pieces, not one by one: every read costs two
// thread wake-ups.
TEST(DeviceRead, ATrickleIsHandedOverInPieces)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 100, MODE_WAIT_READ_TIMEOUT);
    std::string sent;
    for (int i = 0; i < 150; ++i)
        sent += char('a' + i % 26);
    const auto start = std::chrono::steady_clock::now();
    std::thread peer([&] {
        for (char c : sent) {
            pty.send(std::string(1, c));
            std::this_thread::sleep_for(1ms);
        }
    });
    int cReads = 0;
    const std::string got = ReadUntil(hf, sent.size(), 400, &cReads);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    peer.join();
    EXPECT_EQ(got, sent);
    // At most one read per 16 ms, and the first one at once.
    EXPECT_LE(cReads, elapsed / 16ms + 2) << "in " << elapsed / 1ms << " ms";
    DosClose(hf);
}

// Settings that change while a read lets a trickle gather apply to that read, as they do to one
// that waits for the device.
TEST(DeviceRead, NewSettingsWhileATrickleGathersApplyToTheRead)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 6000, MODE_WAIT_READ_TIMEOUT);
    // One byte after a long quiet: a trickle. The read waits for it, and so takes in the
    // settings' change above.
    std::string first;
    std::thread firstReader([&] { first = ReadUntil(hf, 1); });
    std::this_thread::sleep_for(50ms); // let the read begin waiting; if not, nothing is shown
    pty.send("a");
    firstReader.join();
    ASSERT_EQ(first, "a");
    std::atomic<bool> fDone { false };
    APIRET rcRead = 99;
    ULONG cbRead = 99;
    std::thread reader([&] {
        char ach[64];
        rcRead = DosRead(hf, ach, sizeof ach, &cbRead);
        fDone = true;
    });
    std::this_thread::sleep_for(5ms); // into the gathering's frame; if not, nothing is shown
    SetReadTimeout(hf, 6000, MODE_NOWAIT_READ_TIMEOUT);
    EXPECT_TRUE(WaitUntil([&] { return fDone.load(); }, 5s)) << "the read kept the old mode";
    if (!fDone)
        DosClose(hf);
    reader.join();
    EXPECT_EQ(rcRead, 0u);
    EXPECT_EQ(cbRead, 0u);
    DosClose(hf);
}

TEST(DeviceRead, FilesAndPipesReadToTheirEnd)
{
    TempFile file("hello");
    HFILE hf = 0;
    ASSERT_EQ(Open(file.path, &hf), 0u);
    char ach[64];
    ULONG cb = 0;
    ASSERT_EQ(DosRead(hf, ach, sizeof ach, &cb), 0u);
    EXPECT_EQ(std::string(ach, cb), "hello");
    EXPECT_EQ(DosRead(hf, ach, sizeof ach, &cb), 0u);
    EXPECT_EQ(cb, 0u);
    DosClose(hf);

    TempFifo fifo;
    int fdWriter = ::open(fifo.path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_EQ(Open(fifo.path, &hf, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE), 0u);
    ASSERT_EQ(::write(fdWriter, "pipe", 4), 4);
    ASSERT_EQ(DosRead(hf, ach, sizeof ach, &cb), 0u);
    EXPECT_EQ(std::string(ach, cb), "pipe");
    ::close(fdWriter);
    EXPECT_EQ(DosRead(hf, ach, sizeof ach, &cb), 0u);
    EXPECT_EQ(cb, 0u);
    DosClose(hf);
}

TEST(DeviceWrite, WritesEverythingWhileThePeerTakesIt)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    std::string block(256 * 1024, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char('a' + i % 26);
    std::string got;
    std::thread peer([&] { got = pty.receive(block.size()); });
    ULONG cb = 0;
    EXPECT_EQ(DosWrite(hf, block.data(), ULONG(block.size()), &cb), 0u);
    EXPECT_EQ(cb, block.size());
    peer.join();
    EXPECT_TRUE(got == block) << got.size() << " bytes arrived";
    DosClose(hf);
}

TEST(DeviceWrite, AStalledLineEndsAfterTheWriteTimeoutWithTheCountWritten)
{
    PtyPair pty;
    HFILE hf = 0;
    ASSERT_EQ(Open(pty.slavePath(), &hf), 0u);
    SetReadTimeout(hf, 10, MODE_WAIT_READ_TIMEOUT); // also the write time-out: 110 ms
    std::string block(1024 * 1024, 'x'); // far more than the pty buffers
    ULONG cb = 0;
    EXPECT_EQ(DosWrite(hf, block.data(), ULONG(block.size()), &cb), ERROR_WRITE_FAULT);
    EXPECT_GT(cb, 0u);
    EXPECT_LT(cb, block.size());
    EXPECT_EQ(pty.receive(block.size(), 200ms).size(), cb);
    DosClose(hf);
}
