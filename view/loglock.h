// The lock of the log store (see logbuffer.h). Recursive, and it spins briefly before it lets
// the thread sleep: whoever holds it holds it for one block of text at most, a few
// microseconds, which is less than putting a thread to sleep and waking it again costs, and
// the reader thread and the window thread take it tens of thousands of times a second while a
// station floods the line.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class LogLock {
public:
    // Takes the lock, waiting for another thread that holds it; a thread that holds it already
    // takes it once more. Any thread.
    void lock();
    // Takes the lock if that needs no wait; false otherwise.
    bool try_lock();
    // Gives back one taking of the lock. Only the thread that holds it.
    void unlock();

private:
    bool heldHere() const;
    void taken();

    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner {};
    unsigned m_depth = 0; // only the owner touches it
};
