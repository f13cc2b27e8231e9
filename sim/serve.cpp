#include "sim/serve.h"

#include "sim/linesettings.h"
#include "sim/sys.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <utility>

namespace sim {

namespace {

// Replies wait here while the terminal does not read them; beyond this much, with nobody
// reading for a long time, new replies are dropped rather than held without limit.
constexpr size_t kMaxPending = 64UL * 1024;

// How often the loop looks at its parent, besides the death signal it asked for.
constexpr int kParentCheckMs = 500;

using Clock = std::chrono::steady_clock;

// Replies held back by --delay at most.
constexpr size_t kMaxHeld = 4096;

// Replies held back by --delay, each with the time it is due, oldest first.
using Held = std::deque<std::pair<Clock::time_point, std::string>>;

void Note(const ServeContext& context, const std::string& text)
{
    if (!context.quiet)
        std::fprintf(stderr, "pelmar-sim: %s\n", text.c_str());
}

// Handles one read from the master: a data packet goes through the station, a control packet
// may be the end of a break. Returns false when the line has failed.
bool ReadLine(const ServeContext& context, BreakDetector& breaks, std::string& pending, Held& held,
    bool& dropping)
{
    unsigned char buffer[4096];
    const ssize_t length = sys::Read(context.pty->master, buffer, sizeof buffer);
    if (length < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    if (length == 0)
        return true;
    if (buffer[0] != TIOCPKT_DATA) {
        if (breaks.Status(buffer[0])) {
            context.station->Break();
            context.log->Event("break");
            // The reset empties the box's buffers; the terminal flushed its side already.
            pending.clear();
            held.clear();
            Note(context, "break: interface reset, P50 and lead-in enabled again");
        }
        return true;
    }
    const std::string_view data(reinterpret_cast<const char*>(buffer + 1), size_t(length - 1));
    context.log->Received(data);
    const std::string reply = context.station->Receive(data);
    if (context.delayMs > 0 && !reply.empty()) {
        // As bounded as the pending replies: a terminal that sends without end loses the rest.
        if (held.size() < kMaxHeld)
            held.emplace_back(Clock::now() + std::chrono::milliseconds(context.delayMs), reply);
        return true;
    }
    if (pending.size() + reply.size() > kMaxPending) {
        if (!dropping)
            Note(context, "nobody reads the replies; dropping them until the line drains");
        dropping = true;
        return true;
    }
    dropping = false;
    pending += reply;
    return true;
}

// Moves the held replies that are due to the pending ones; returns the poll time-out until the
// next one is due, at most kParentCheckMs.
int ReleaseHeld(Held& held, std::string& pending)
{
    const auto now = Clock::now();
    while (!held.empty() && held.front().first <= now) {
        if (pending.size() + held.front().second.size() <= kMaxPending)
            pending += held.front().second;
        held.pop_front();
    }
    if (held.empty())
        return kParentCheckMs;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(held.front().first - now);
    return int(std::clamp<long long>(left.count(), 1, kParentCheckMs));
}

// Writes as much of the pending replies as the master takes now.
bool WriteLine(const ServeContext& context, std::string& pending)
{
    const ssize_t written = sys::Write(context.pty->master, pending.data(), pending.size());
    if (written < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    pending.erase(0, size_t(written));
    return true;
}

} // namespace

int Serve(const ServeContext& context)
{
    BreakDetector breaks;
    std::string pending;
    Held held;
    bool dropping = false;
    std::string line = DescribeLine(context.pty->slave);
    for (;;) {
        const int timeoutMs = ReleaseHeld(held, pending);
        pollfd fds[2] = {
            { context.pty->master, short(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0 },
            { context.signalFd, POLLIN, 0 },
        };
        const int ready = sys::Retry([&] { return poll(fds, 2, timeoutMs); });
        if (ready < 0) {
            Note(context, std::string("poll: ") + std::strerror(errno));
            return 1;
        }
        if (getppid() != context.parent) {
            Note(context, "parent gone, ending");
            return 0;
        }
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info {};
            sys::Read(context.signalFd, &info, sizeof info);
            Note(context, std::string(strsignal(int(info.ssi_signo))) + ", ending");
            return 0;
        }
        if (fds[0].revents & POLLIN) {
            if (!ReadLine(context, breaks, pending, held, dropping)) {
                Note(context, std::string("read: ") + std::strerror(errno));
                return 1;
            }
            // The terminal sets the line up right before it talks, so a change shows here.
            if (const std::string now = DescribeLine(context.pty->slave); now != line) {
                line = now;
                Note(context, "line set to " + line);
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // The held slave descriptor prevents a hang-up; if one comes anyway, polling again
            // would only spin.
            Note(context, "the line hung up");
            return 1;
        }
        if (!pending.empty() && !WriteLine(context, pending)) {
            Note(context, std::string("write: ") + std::strerror(errno));
            return 1;
        }
    }
}

} // namespace sim
