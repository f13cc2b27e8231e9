// A flood from the station through the device services, on a local pty and through ser2net
// (RFC 2217 and raw TCP) serving another pty, in one run: megabytes a second into reads of the
// reader thread's size (four lines of the default width). Skips the network cases where ser2net
// is not installed.
#include "platform/dos/dosdevice.h"
#include "platform/dos/dosthread.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Both sides of an iteration work to this count: the station thread writes it and the read loop
// runs until it has arrived.
constexpr size_t CB_FLOOD = 8 * 1024 * 1024;
constexpr ULONG CB_READ = 400;

struct Pty {
    int master = -1;
    std::string slave;
    // The slave has to be granted and unlocked before it can be opened. Raw mode keeps the
    // terminal layer from echoing the flood back to the master and from turning its CRs into
    // newlines.
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::grantpt(master);
        ::unlockpt(master);
        // ptsname returns a static buffer, so the name is copied at once.
        slave = ::ptsname(master);
        // The slave must stay open on this side too, or a write to the master fails with EIO
        // while no reader has it open.
        termios t {};
        const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
        ::close(fd);
    }
    ~Pty() { ::close(master); }
};

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
// socket is closed so that ser2net can bind the port itself.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t cb = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &cb);
    ::close(fd);
    return ntohs(addr.sin_port);
}

pid_t StartSer2net(const std::string& pty, int port, bool fRfc2217)
{
    const std::string accepter = std::string("  accepter: ")
        + (fRfc2217 ? "telnet(rfc2217),tcp,127.0.0.1," : "tcp,127.0.0.1,") + std::to_string(port);
    const std::string connector = "  connector: serialdev," + pty + ",115200n81,local";
    const std::string pidFile = "/tmp/pelmar-bench-ser2net-" + std::to_string(port) + ".pid";
    // -n keeps ser2net in the foreground, so the spawned pid remains the server's and BM_Flood can
    // kill it.
    std::string args[] = { "ser2net", "-n", "-u", "-P", pidFile, "-Y", "connection: &bench", "-Y",
        accepter, "-Y", connector };
    // The extra element stays null and ends the argument list.
    char* argv[std::size(args) + 1] = {};
    for (size_t i = 0; i < std::size(args); ++i)
        argv[i] = args[i].data();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns its error and leaves pid unspecified on failure, so it is set back to -1
    // for the caller's test.
    if (::posix_spawn(&pid, "/usr/sbin/ser2net", &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

HFILE OpenWhenUp(const std::string& name)
{
    HFILE hf = 0;
    ULONG ulAction = 0;
    // ser2net needs a moment before it listens, so a failed open is repeated every 20 ms for about
    // five seconds. After that the result is 0, which BM_Flood reports as an error.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (DosOpen(name.c_str(), &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
               OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr)
        != NO_ERROR) {
        if (std::chrono::steady_clock::now() > deadline)
            return 0;
        DosSleep(20);
    }
    // As the program sets it up: wait-for-something reads of about a second.
    DCBINFO dcb {};
    BYTE ab[12] = {};
    // The current settings are read first, so that the fields not assigned below go back
    // unchanged.
    DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, ab, 12, nullptr);
    std::memcpy(&dcb, ab, sizeof dcb);
    dcb.usReadTimeout = 100;
    dcb.usWriteTimeout = 300;
    dcb.fbTimeout = MODE_WAIT_READ_TIMEOUT;
    DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_SETDCBINFO, &dcb, sizeof dcb, nullptr, nullptr, 0, nullptr);
    return hf;
}

// Station text: lines of printable characters.
std::string FloodText()
{
    std::string text;
    text.reserve(CB_FLOOD);
    for (size_t i = 0; text.size() < CB_FLOOD; ++i)
        text += "L " + std::to_string(i) + " 3,64,1,f ok 0123456789abcdefghijklmnop\r";
    // Cuts the last line short, so the text is exactly CB_FLOOD bytes.
    text.resize(CB_FLOOD);
    return text;
}

// The values travel as benchmark arguments and are cast back in BM_Flood.
enum Path { LOCAL_PTY, RFC2217, RAW_TCP };

void BM_Flood(benchmark::State& state)
{
    const Path path = Path(state.range(0));
    Pty pty;
    pid_t pidServer = -1;
    std::string name = pty.slave;
    if (path != LOCAL_PTY) {
        if (::access("/usr/sbin/ser2net", X_OK) != 0) {
            state.SkipWithError("ser2net is not installed");
            return;
        }
        const int port = FreePort();
        pidServer = StartSer2net(pty.slave, port, path == RFC2217);
        name = std::string(path == RFC2217 ? "rfc2217://" : "tcp://")
            + "127.0.0.1:" + std::to_string(port);
    }
    const HFILE hf = OpenWhenUp(name);
    if (!hf) {
        state.SkipWithError("the port did not open");
    } else {
        const std::string text = FloodText();
        std::string buffer(CB_READ, '\0');
        for (auto _ : state) {
            // The station writes from its own thread because a pty holds far less than the flood:
            // a write blocks until the loop below has read some of it.
            std::thread station([&] {
                for (size_t off = 0; off < text.size();) {
                    // A write may take only part of the text, so the offset advances by what was
                    // accepted.
                    const ssize_t n = ::write(pty.master, text.data() + off, text.size() - off);
                    if (n > 0)
                        off += size_t(n);
                    else if (n < 0 && errno != EAGAIN && errno != EINTR)
                        break;
                }
            });
            size_t cbGot = 0;
            while (cbGot < text.size()) {
                ULONG cb = 0;
                if (DosRead(hf, buffer.data(), CB_READ, &cb) != NO_ERROR)
                    break;
                // Reads may return fewer than CB_READ bytes, so the loop counts bytes, not reads.
                cbGot += cb;
            }
            // Joined in each iteration, so two floods cannot mix on the same pty.
            station.join();
            if (cbGot < text.size())
                state.SkipWithError("the flood did not arrive whole");
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
        DosClose(hf);
    }
    // The test matters for the local case too, where pidServer is still -1: kill with -1 would
    // signal every process the user may signal. SIGKILL gives ser2net no chance to remove its pid
    // file, so that is done here.
    if (pidServer > 0) {
        ::kill(pidServer, SIGKILL);
        ::waitpid(pidServer, nullptr, 0);
        ::unlink(
            ("/tmp/pelmar-bench-ser2net-" + name.substr(name.rfind(':') + 1) + ".pid").c_str());
    }
}

// Wall-clock time is used because much of the work happens in the station thread and in ser2net,
// outside this thread's CPU time.
BENCHMARK(BM_Flood)
    ->ArgName("path")
    ->Arg(LOCAL_PTY)
    ->Arg(RFC2217)
    ->Arg(RAW_TCP)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
