#include "view/loglock.h"

namespace {

// A few microseconds of asking before the thread sleeps on the lock.
constexpr int SPIN_TRIES = 64;

} // namespace

bool LogLock::heldHere() const
{
    // Only this thread ever stores its own id, so a relaxed look is enough to tell.
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void LogLock::taken()
{
    m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_depth = 1;
}

void LogLock::lock()
{
    if (heldHere()) {
        ++m_depth;
        return;
    }
    for (int i = 0; i < SPIN_TRIES; ++i) {
        if (m_mutex.try_lock()) {
            taken();
            return;
        }
    }
    m_mutex.lock();
    taken();
}

bool LogLock::try_lock()
{
    if (heldHere()) {
        ++m_depth;
        return true;
    }
    if (!m_mutex.try_lock())
        return false;
    taken();
    return true;
}

void LogLock::unlock()
{
    if (--m_depth > 0)
        return;
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_mutex.unlock();
}
