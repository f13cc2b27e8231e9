// Threads: start, wait, ids, stack, priority and sleep.
#include "platform/dos/dosthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Shared by a test and its thread, hence the atomics. It lives on the test's stack, so the test
// has to wait for the thread before it returns.
struct Gate {
    std::atomic<bool> fOpen { false };
    std::atomic<int> cRuns { 0 };
};

void WaitAtGate(void* pv)
{
    auto* pGate = static_cast<Gate*>(pv);
    while (!pGate->fOpen)
        DosSleep(1);
    ++pGate->cRuns;
}

// Touches far more stack than the 8 KiB the program asks for.
void UseDeepStack(void* pv)
{
    // 48 KiB is six times the 8 KiB asked for. volatile keeps the writes from being optimised
    // away, and a step of 512 reaches each page. The value handed back is char(512), which is 0.
    volatile char ach[48 * 1024];
    for (size_t i = 0; i < sizeof ach; i += 512)
        ach[i] = char(i);
    *static_cast<std::atomic<int>*>(pv) = ach[512];
}

} // namespace

TEST(Threads, WaitEndsWhenTheThreadEndsAndAgainAtOnce)
{
    Gate gate;
    TID tid = BeginThread(WaitAtGate, 8192, &gate);
    ASSERT_NE(tid, TID(-1));
    ASSERT_NE(tid, 0u);
    TID tidCopy = tid;
    EXPECT_EQ(DosWaitThread(&tidCopy, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
    gate.fOpen = true;
    EXPECT_EQ(DosWaitThread(&tidCopy, DCWW_WAIT), 0u);
    // The count is raised as the thread's last step, so a 1 here shows that the wait did not
    // return early.
    EXPECT_EQ(gate.cRuns, 1);
    EXPECT_EQ(DosWaitThread(&tidCopy, DCWW_WAIT), 0u) << "an ended thread is waited for at once";
    EXPECT_EQ(DosWaitThread(&tidCopy, DCWW_NOWAIT), 0u);
}

TEST(Threads, IdsAreNeverIssuedAgainAndUnknownIdsFail)
{
    Gate gate;
    // Opened beforehand, so both threads run straight through.
    gate.fOpen = true;
    TID tidFirst = BeginThread(WaitAtGate, 0, &gate);
    DosWaitThread(&tidFirst, DCWW_WAIT);
    TID tidSecond = BeginThread(WaitAtGate, 0, &gate);
    DosWaitThread(&tidSecond, DCWW_WAIT);
    EXPECT_NE(tidSecond, tidFirst);
    // No thread has these ids: zero, the value BeginThread returns on failure, and one far past
    // the last issued.
    for (TID tid : { TID(0), TID(-1), tidSecond + 1000 })
        EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), ERROR_INVALID_THREADID) << tid;
    EXPECT_EQ(BeginThread(nullptr, 0, nullptr), TID(-1));
}

TEST(Threads, SmallStackRequestsGetEnoughStack)
{
    // The -1 stays if the thread never gets to its end; a full run stores 0.
    std::atomic<int> result { -1 };
    TID tid = BeginThread(UseDeepStack, 8192, &result);
    ASSERT_NE(tid, TID(-1));
    DosWaitThread(&tid, DCWW_WAIT);
    EXPECT_EQ(result, 0);
}

namespace {

// Clears only the effective bit, for the calling thread alone (pid 0 in the header). The sets are
// read first so that the other capabilities are written back unchanged. Version 3 splits them into
// two 32-bit words: CAP_SYS_NICE is 23, so word 0, bit 23.
bool DropSysNice()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// On Linux, PRIO_PROCESS with a thread id gives that thread's own nice value.
int OwnNice()
{
    return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
}

} // namespace

// Capabilities and nice values belong to the thread, so each case runs in a thread of its own.
TEST(Threads, RaisingPriorityWithoutThePrivilegeFailsAndChangesNothing)
{
    std::thread([] {
        rlimit limit { 0, 0 };
        ::getrlimit(RLIMIT_NICE, &limit);
        // RLIMIT_NICE lets a thread without the capability go down to nice 20 minus the limit: 25
        // would allow -5. Above 20, raising could succeed even after the drop.
        if (limit.rlim_cur > 20 || !DropSysNice())
            GTEST_SKIP() << "cannot run without the privilege here";
        const int niceBefore = OwnNice();
        EXPECT_NE(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 15, 0), 0u);
        EXPECT_EQ(OwnNice(), niceBefore);
        EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0), 0u) << "lowering needs none";
        EXPECT_GT(OwnNice(), niceBefore);
    }).join();
}

TEST(Threads, RaisingPriorityWithThePrivilegeLowersTheNiceValue)
{
    std::thread([] {
        const int niceBefore = OwnNice();
        if (DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 15, 0) != 0)
            GTEST_SKIP() << "no privilege to raise priorities here";
        EXPECT_LT(OwnNice(), niceBefore);
    }).join();
    // GTEST_SKIP leaves only the lambda, so these argument checks run even without the privilege.
    EXPECT_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, 7, 0, 0), ERROR_INVALID_PARAMETER);
}
