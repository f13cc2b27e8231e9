#include "platform/internal/dosidle.h"

#include "platform/internal/dossys.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>

namespace dosidle {

namespace {

// Often enough that a repaint after an expose does not look stuck, seldom enough that the
// socket's readiness is noticed within a frame.
constexpr int TURN_INTERVAL_MS = 10;

std::atomic<Turn (*)(int)> g_pfnTurn { nullptr };

} // namespace

void SetTurn(Turn (*pfnTurn)(int ms))
{
    g_pfnTurn = pfnTurn;
}

int Wait(int fd, short events, int msTimeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(msTimeout, 0));
    for (;;) {
        const auto msLeft
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                  .count();
        const int msStep = int(std::clamp<long long>(msLeft, 0, TURN_INTERVAL_MS));
        Turn (*pfnTurn)(int) = g_pfnTurn;
        // The turn waits without looking at fd, so fd is asked after every turn.
        const Turn turn = pfnTurn ? pfnTurn(msStep) : Turn::None;
        if (turn == Turn::Ending) {
            errno = EINTR;
            return -1;
        }
        const bool fTurn = msStep > 0 && turn == Turn::Painted;
        pollfd pfd { fd, events, 0 };
        const int n = dossys::Poll(&pfd, 1, fTurn ? 0 : msStep);
        if (n != 0)
            return n < 0 ? -1 : (pfd.revents ? pfd.revents : events);
        if (msLeft <= TURN_INTERVAL_MS)
            return 0;
    }
}

} // namespace dosidle
