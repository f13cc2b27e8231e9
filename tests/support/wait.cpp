/*
 * Loops on the calling thread through pump, condition and deadline, so the pump can deliver what
 * the condition waits for.
 */
#include "support/wait.h"

#include <thread>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout,
    const std::function<void()>& pump)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pump)
            pump();
        if (pred())
            return true;
        // Checked after pred, so even a zero time-out runs pump and pred once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace testsupport
