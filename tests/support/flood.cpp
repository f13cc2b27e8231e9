/*
 * Loads a window's queue from a second thread at a set rate, and lets a handler pretend to be
 * slow. The posting thread spins on the steady clock instead of sleeping, until stop() or the cap
 * ends it.
 */
#include "support/flood.h"

#include "platform/pm/pmwin.h"

namespace testsupport {

PostFlood::PostFlood(
    HWND hwnd, ULONG msg, std::chrono::microseconds interval, std::chrono::milliseconds cap)
{
    m_thread = std::thread([=, this] {
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (!m_stop) {
            const auto now = std::chrono::steady_clock::now();
            if (now - start >= cap) {
                m_ranOut = true;
                return;
            }
            if (now < next)
                continue;
            WinPostMsg(hwnd, msg, 0, 0);
            // Counted from the last due time, not from now, so delays are made up: at 100 us, a 1
            // ms stall is followed by about ten posts in a row.
            next += interval;
        }
    });
}

PostFlood::~PostFlood()
{
    stop();
}

void PostFlood::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void BusyFor(std::chrono::microseconds d)
{
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) { }
}

} // namespace testsupport
