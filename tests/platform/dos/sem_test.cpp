// Event semaphores: posts, resets, waits with and without a time-out, across threads.
#include "platform/dos/dossem.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// One handle goes through its whole life here, so the order of the steps matters: each check
// counts on the posts and resets before it.
TEST(EventSem, PostWakesAWaiterAndStaysPostedUntilReset)
{
    HEV hev = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), 0u);
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
    EXPECT_EQ(DosWaitEventSem(hev, 20), ERROR_TIMEOUT);

    // Starts at a value other than the expected 0, so that the poll below can tell a wait that has
    // returned from one still blocked. The post may even come before the thread begins to wait:
    // the semaphore stays posted, and the result is the same.
    std::atomic<APIRET> rcWait { 0xFFFF };
    std::thread waiter([&] { rcWait = DosWaitEventSem(hev, SEM_INDEFINITE_WAIT); });
    EXPECT_EQ(DosPostEventSem(hev), 0u);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return rcWait.load() != 0xFFFF; }));
    waiter.join();
    EXPECT_EQ(rcWait.load(), 0u);

    // This second post reports an error and is counted all the same: with the one that woke the
    // waiter, the reset below returns 2.
    EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), 0u) << "a post stays until a reset";
    ULONG cPosts = 0;
    EXPECT_EQ(DosResetEventSem(hev, &cPosts), 0u);
    EXPECT_EQ(cPosts, 2u);
    EXPECT_EQ(DosResetEventSem(hev, &cPosts), ERROR_ALREADY_RESET);
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);

    EXPECT_EQ(DosCloseEventSem(hev), 0u);
    EXPECT_EQ(DosPostEventSem(hev), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosWaitEventSem(hev, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseEventSem(hev), ERROR_INVALID_HANDLE);

    HEV hevPosted = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevPosted, 0, TRUE), 0u);
    EXPECT_NE(hevPosted, hev) << "handles are not issued again";
    EXPECT_EQ(DosWaitEventSem(hevPosted, SEM_IMMEDIATE_RETURN), 0u);
    EXPECT_EQ(DosCreateEventSem("\\SEM32\\NAMED", &hev, 0, FALSE), ERROR_INVALID_PARAMETER);
    DosCloseEventSem(hevPosted);
}
