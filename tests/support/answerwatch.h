// How long the window thread keeps a message posted by another thread waiting: a thread posts
// one, waits for the window's answer, and posts the next a few milliseconds later.
#pragma once

#include "platform/pm/pmwin.h"

#include <atomic>
#include <thread>

namespace testsupport {

// Starts posting at once, to a window of its own on the calling (window) thread; the answers
// come while the caller dispatches. One watch at a time.
class AnswerWatch {
public:
    explicit AnswerWatch(HAB hab);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // Ends the posting; a message still unanswered counts for as long as it waited.
    void stop();
    // The longest wait for an answer so far, in milliseconds.
    long longestMs() const { return m_longest; }

private:
    static MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
    static inline std::atomic<bool> s_answered { false };
    HWND m_hwnd = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<long> m_longest { 0 };
    std::thread m_thread;
};

} // namespace testsupport
