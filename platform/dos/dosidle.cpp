/*
 * Splits a wait on a descriptor into polls of at most 10 ms and calls an installed hook between
 * them, so a long wait does not hold up the hook's work.
 */
#include "platform/dos/dosidle.h"

#include "platform/dos/dossys.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <poll.h>

namespace dosidle {

namespace {

// Often enough that a repaint after an expose does not look stuck.
constexpr int TURN_INTERVAL_MS = 10;

std::atomic<void (*)()> g_pfnTurn { nullptr };

} // namespace

void SetTurn(void (*pfnTurn)())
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
        pollfd pfd { fd, events, 0 };
        const int n
            = dossys::Poll(&pfd, 1, int(std::clamp<long long>(msLeft, 0, TURN_INTERVAL_MS)));
        // Poll's error flags count as ready too, whatever events asked for.
        if (n != 0)
            return n < 0 ? -1 : (pfd.revents ? pfd.revents : events);
        // That poll covered all the time left: 25 ms gives polls of 10, 10 and 5.
        if (msLeft <= TURN_INTERVAL_MS)
            return 0;
        if (void (*pfnTurn)() = g_pfnTurn)
            pfnTurn();
    }
}

} // namespace dosidle
