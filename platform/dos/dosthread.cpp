// Threads over POSIX threads, with ids of the layer's own that are never issued twice.
#include "platform/dos/dosthread.h"

#include "platform/internal/dossys.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Linux needs far more than the few KiB a caller may ask for: glibc takes the thread's static
// TLS out of the stack, and the sanitizer builds need deep stacks for their reports.
constexpr size_t MIN_STACK = 256UL * 1024;

struct Threads {
    std::mutex mutex;
    std::condition_variable ended;
    std::unordered_map<TID, long> running; // id -> kernel thread id (0 until it has started)
    TID tidNext = 1;
};

// Never destroyed: a detached thread may still be ending while the process exits.
Threads& TheThreads()
{
    static Threads* pThreads = new Threads;
    return *pThreads;
}

struct Start {
    PFNTHREAD pfn;
    void* pArg;
    TID tid;
};

void* ThreadMain(void* pv)
{
    Start start = *static_cast<Start*>(pv);
    delete static_cast<Start*>(pv);
    Threads& threads = TheThreads();
    {
        std::lock_guard lock(threads.mutex);
        threads.running[start.tid] = dossys::GetTid();
    }
    start.pfn(start.pArg);
    std::lock_guard lock(threads.mutex);
    threads.running.erase(start.tid);
    threads.ended.notify_all();
    return nullptr;
}

int PthreadCreateDetached(pthread_t* pThread, size_t cbStack, void* (*pfn)(void*), void* pArg)
{
    pthread_attr_t attr;
    int rc = ::pthread_attr_init(&attr);
    if (rc)
        return rc;
    rc = ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (!rc)
        rc = ::pthread_attr_setstacksize(&attr, cbStack);
    if (!rc)
        rc = ::pthread_create(pThread, &attr, pfn, pArg);
    ::pthread_attr_destroy(&attr);
    return rc;
}

size_t StackSize(ULONG cbStack)
{
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    size_t cb = std::max<size_t>(cbStack, MIN_STACK);
    return (cb + page - 1) / page * page;
}

// Nice values for the priority classes; each step of 4 levels within a class is one nice step.
constexpr int NICE_IDLETIME = 19;
constexpr int NICE_REGULAR = 0;
constexpr int NICE_TIMECRITICAL = -10;
constexpr LONG LEVELS_PER_NICE = 4;

} // namespace

TID BeginThread(PFNTHREAD pfn, ULONG cbStack, void* pArg)
{
    if (!pfn)
        return TID(-1);
    Threads& threads = TheThreads();
    TID tid;
    {
        std::lock_guard lock(threads.mutex);
        tid = threads.tidNext++;
        threads.running.emplace(tid, 0);
    }
    auto* pStart = new Start { pfn, pArg, tid };
    pthread_t thread;
    if (PthreadCreateDetached(&thread, StackSize(cbStack), ThreadMain, pStart) != 0) {
        delete pStart;
        std::lock_guard lock(threads.mutex);
        threads.running.erase(tid);
        return TID(-1);
    }
    return tid;
}

APIRET DosSetPriority(ULONG ulScope, ULONG ulClass, LONG lDelta, ULONG ulID)
{
    if (ulScope != PRTYS_THREAD || ulClass > PRTYC_TIMECRITICAL || lDelta < -31 || lDelta > 31)
        return ERROR_INVALID_PARAMETER;
    long kernelTid = 0;
    if (ulID == 0) {
        kernelTid = dossys::GetTid();
    } else {
        Threads& threads = TheThreads();
        std::lock_guard lock(threads.mutex);
        auto it = threads.running.find(ulID);
        if (it == threads.running.end() || it->second == 0)
            return ERROR_INVALID_THREADID;
        kernelTid = it->second;
    }
    int base;
    switch (ulClass) {
    case PRTYC_IDLETIME:
        base = NICE_IDLETIME;
        break;
    case PRTYC_REGULAR:
        base = NICE_REGULAR;
        break;
    case PRTYC_TIMECRITICAL:
        base = NICE_TIMECRITICAL;
        break;
    default:
        base = dossys::GetPriority(kernelTid);
        if (errno)
            return ERROR_INVALID_THREADID;
        break;
    }
    const int nice = std::clamp(base - int(lDelta / LEVELS_PER_NICE), -20, 19);
    // Raising a priority needs CAP_SYS_NICE (or a nice limit that allows it); without it the
    // call fails and the thread keeps its priority.
    if (dossys::SetPriority(kernelTid, nice) != 0)
        return errno == ESRCH ? ERROR_INVALID_THREADID : ERROR_ACCESS_DENIED;
    return NO_ERROR;
}

APIRET DosWaitThread(PTID ptid, ULONG ulWait)
{
    if (!ptid)
        return ERROR_INVALID_PARAMETER;
    const TID tid = *ptid;
    Threads& threads = TheThreads();
    std::unique_lock lock(threads.mutex);
    // Ids are issued in order and never again, so one below the next id that is not running
    // any more belongs to a thread that has ended.
    if (tid == 0 || tid >= threads.tidNext)
        return ERROR_INVALID_THREADID;
    if (ulWait == DCWW_NOWAIT)
        return threads.running.count(tid) ? ERROR_THREAD_NOT_TERMINATED : NO_ERROR;
    threads.ended.wait(lock, [&] { return threads.running.count(tid) == 0; });
    return NO_ERROR;
}

APIRET DosSleep(ULONG msec)
{
    if (msec == 0)
        dossys::Yield();
    else
        dossys::SleepMs(msec);
    return NO_ERROR;
}
