// The log lock: one thread at a time, taken again by the thread that holds it.
#include "view/loglock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// Tries from a second thread, since the holder's own try_lock would succeed. That thread also
// gives the lock back, and the join makes fTaken readable here.
bool TakenElsewhere(LogLock& lock)
{
    bool fTaken = false;
    std::thread other([&] {
        fTaken = lock.try_lock();
        if (fTaken)
            lock.unlock();
    });
    other.join();
    return fTaken;
}

TEST(LogLock, IsHeldUntilEveryTakingIsGivenBack)
{
    LogLock lock;
    lock.lock();
    // Three takings in all; after two unlocks one is still open.
    ASSERT_TRUE(lock.try_lock());
    lock.lock();
    lock.unlock();
    lock.unlock();
    EXPECT_FALSE(TakenElsewhere(lock)) << "let go while still taken once";
    lock.unlock();
    EXPECT_TRUE(TakenElsewhere(lock));
}

TEST(LogLock, LetsOneThreadAtATimeIn)
{
    LogLock lock;
    constexpr int kThreads = 4;
    constexpr int kEach = 50000;
    long total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                std::lock_guard outer(lock);
                std::lock_guard inner(lock);
                // A plain long, so increments are lost if two threads get in together; the nested
                // guards take the lock twice each time.
                ++total;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(total, long(kThreads) * kEach);
}

} // namespace
