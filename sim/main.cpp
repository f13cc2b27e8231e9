// pelmar-sim: a simulated command station that answers the P50Xa text protocol on a
// pseudo-terminal, for trying Pelmar and testing it without the real box.
#include "sim/bytelog.h"
#include "sim/pty.h"
#include "sim/serve.h"
#include "sim/station.h"
#include "sim/sys.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

struct Options {
    std::string link;
    std::string log;
    bool quiet = false;
    int delayMs = 0;
};

constexpr const char* kUsage
    = "usage: pelmar-sim [--link PATH] [--log FILE] [--delay MS] [--quiet]\n"
      "Plays the command station on a new pseudo-terminal and prints the terminal's path.\n"
      "  --link PATH  keep a symbolic link PATH to the terminal while running\n"
      "  --log FILE   write every byte received, with a time per chunk, to FILE\n"
      "  --delay MS   send each reply MS milliseconds (0 to 60000) after its command\n"
      "  --quiet      no notes on stderr\n"
      "Ends on SIGTERM, SIGINT or SIGHUP, or when its parent process ends.\n";

constexpr long kMaxDelayMs = 60000;

// Returns 0 to run, or the exit status to end with at once.
int ParseOptions(int argc, char** argv, Options& options)
{
    static const option kLong[] = {
        { "link", required_argument, nullptr, 'l' },
        { "log", required_argument, nullptr, 'g' },
        { "delay", required_argument, nullptr, 'd' },
        { "quiet", no_argument, nullptr, 'q' },
        { "help", no_argument, nullptr, 'h' },
        { nullptr, 0, nullptr, 0 },
    };
    for (int option; (option = getopt_long(argc, argv, "", kLong, nullptr)) != -1;) {
        switch (option) {
        case 'l':
            options.link = optarg;
            break;
        case 'g':
            options.log = optarg;
            break;
        case 'd': {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(optarg, &end, 10);
            if (errno != 0 || end == optarg || *end != '\0' || value < 0 || value > kMaxDelayMs) {
                std::fprintf(
                    stderr, "pelmar-sim: --delay wants milliseconds from 0 to %ld\n", kMaxDelayMs);
                return 2;
            }
            options.delayMs = int(value);
            break;
        }
        case 'q':
            options.quiet = true;
            break;
        case 'h':
            std::fputs(kUsage, stdout);
            return -1;
        default:
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (optind != argc) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return 0;
}

// Stop signals arrive through a descriptor that the loop polls, so they end it cleanly
// between two packets instead of interrupting anything.
int WatchStopSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    if (sigprocmask(SIG_BLOCK, &stops, nullptr) != 0)
        return -1;
    // A closed stdout must not kill the station.
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "pelmar-sim: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status != 0)
        return status < 0 ? 0 : status;

    // The death signal is asked for before the parent is read, so a parent that ends in
    // between is seen by the first check of the loop.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int signalFd = WatchStopSignals();
    if (signalFd < 0)
        return Fail(std::string("signalfd: ") + std::strerror(errno));

    std::string error;
    sim::ByteLog log;
    if (!options.log.empty() && !log.Open(options.log, error))
        return Fail(error);
    sim::Pty pty;
    if (!sim::OpenPty(pty, error))
        return Fail(error);
    if (!options.link.empty() && !sim::MakeLink(options.link, pty.slavePath, error)) {
        sim::ClosePty(pty);
        return Fail(error);
    }

    // The path goes out last, when the line is ready: whoever waits for it may open it at once.
    std::printf("%s\n", pty.slavePath.c_str());
    std::fflush(stdout);
    if (!options.quiet)
        std::fprintf(stderr, "pelmar-sim: command station on %s%s%s\n", pty.slavePath.c_str(),
            options.link.empty() ? "" : ", link ", options.link.c_str());

    sim::Station station;
    const int status
        = sim::Serve({ &pty, &station, &log, signalFd, parent, options.quiet, options.delayMs });

    if (!options.link.empty())
        sim::RemoveLink(options.link, pty.slavePath);
    sim::ClosePty(pty);
    sim::sys::Close(signalFd);
    return status;
}
