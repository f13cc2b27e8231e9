// A thread that floods the message queue faster than the messages are handled, for the tests of
// the bounded pumps.
#pragma once

#include "platform/os2def.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

class PostFlood {
public:
    // Posts msg to hwnd every interval until stop() or until cap has passed.
    PostFlood(
        HWND hwnd, ULONG msg, std::chrono::microseconds interval, std::chrono::milliseconds cap);
    ~PostFlood();
    PostFlood(const PostFlood&) = delete;
    PostFlood& operator=(const PostFlood&) = delete;

    void stop();
    // Whether the flood ended by itself at the cap rather than by stop(). Any thread.
    bool ranOut() const { return m_ranOut; }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_ranOut { false };
    std::thread m_thread;
};

// Keeps the calling thread busy for d: a message that takes that long to handle.
void BusyFor(std::chrono::microseconds d);

} // namespace testsupport
