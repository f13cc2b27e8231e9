/*
 * Puts the system's file, polling, event, signal, identity and scheduling calls behind plain
 * types, mostly with the call's own result and errno. Calls that can be repeated unchanged go
 * through Retry. Timed waits have loops of their own, because after an interruption they must go
 * on with the time left and not start over. Functions that fill a string return false on failure
 * and then leave it untouched.
 */
#include "platform/internal/dossys.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace dossys {

namespace {

// Runs call again, with the same arguments, as long as it gives -1 with EINTR. It suits only calls
// that have done nothing when they report EINTR. Nothing may come between the call and the errno
// test, or errno could be overwritten.
template <class Call> auto Retry(Call call)
{
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

} // namespace

int Open(const char* pszPath, int flags, unsigned mode)
{
    return Retry([&] { return ::open(pszPath, flags, mode_t(mode)); });
}

int Close(int fd)
{
    return ::close(fd);
}

long Read(int fd, void* pv, size_t cb)
{
    // A read interrupted after some bytes returns their count instead of EINTR, so a retry loses
    // none; the count can be below cb.
    return Retry([&] { return long(::read(fd, pv, cb)); });
}

long Write(int fd, const void* pv, size_t cb)
{
    // May write fewer than cb bytes; the caller sends the rest.
    return Retry([&] { return long(::write(fd, pv, cb)); });
}

int Poll(pollfd* pfds, unsigned long cfds, int msTimeout)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once before the loop, so that repeated signals cannot stretch the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(msTimeout < 0 ? 0 : msTimeout);
    int msLeft = msTimeout;
    for (;;) {
        int n = ::poll(pfds, nfds_t(cfds), msLeft);
        if (n != -1 || errno != EINTR)
            return n;
        // A negative time-out stays as it is and waits without limit again.
        if (msTimeout >= 0) {
            auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // A wait of 100 ms interrupted after 30 ms goes on with about 70; with none left, 0
            // makes a last poll that does not block.
            msLeft = left.count() > 0 ? int(left.count()) : 0;
        }
    }
}

int PollUntil(pollfd* pfds, unsigned long cfds, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // ppoll rejects a negative time, so a deadline already past becomes zero and the
        // descriptors are still looked at once.
        const auto left = std::max(std::chrono::steady_clock::duration::zero(),
            deadline - std::chrono::steady_clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        // For example, 1500000000 ns become 1 s and 500000000 ns.
        const timespec ts { time_t(ns / 1000000000), long(ns % 1000000000) };
        int n = ::ppoll(pfds, nfds_t(cfds), &ts, nullptr);
        if (n != -1 || errno != EINTR)
            return n;
    }
}

int Ioctl(int fd, unsigned long request, void* pArg)
{
    return Retry([&] { return ::ioctl(fd, request, pArg); });
}

int IoctlInt(int fd, unsigned long request, int value)
{
    return Retry([&] { return ::ioctl(fd, request, value); });
}

int Flock(int fd, int operation)
{
    return Retry([&] { return ::flock(fd, operation); });
}

int Fstat(int fd, struct stat* pst)
{
    return Retry([&] { return ::fstat(fd, pst); });
}

int Access(const char* pszPath, int mode)
{
    return Retry([&] { return ::access(pszPath, mode); });
}

int AccessEffective(const char* pszPath, int mode)
{
    // access(2) checks with the real ids, hence faccessat; AT_FDCWD resolves a relative path from
    // the current directory, as access does.
    return Retry([&] { return ::faccessat(AT_FDCWD, pszPath, mode, AT_EACCESS); });
}

int Stat(const char* pszPath, struct stat* pst)
{
    return Retry([&] { return ::stat(pszPath, pst); });
}

int Lstat(const char* pszPath, struct stat* pst)
{
    return Retry([&] { return ::lstat(pszPath, pst); });
}

int Fsync(int fd)
{
    return Retry([&] { return ::fsync(fd); });
}

long long Lseek(int fd, long long llOffset, int whence)
{
    return ::lseek(fd, off_t(llOffset), whence);
}

int Fchmod(int fd, unsigned mode)
{
    return Retry([&] { return ::fchmod(fd, mode_t(mode)); });
}

int Fchown(int fd, long uid, long gid)
{
    // The casts turn -1 into the id that fchown takes as "leave unchanged".
    return Retry([&] { return ::fchown(fd, uid_t(uid), gid_t(gid)); });
}

int Mkostemp(char* pszTemplate, int flags)
{
    // The template must be writable and end in XXXXXX, because the name chosen is written over
    // those characters.
    return Retry([&] { return ::mkostemp(pszTemplate, flags); });
}

int Mkdir(const char* pszPath, unsigned mode)
{
    return Retry([&] { return ::mkdir(pszPath, mode_t(mode)); });
}

int Rename(const char* pszFrom, const char* pszTo)
{
    return Retry([&] { return ::rename(pszFrom, pszTo); });
}

int Unlink(const char* pszPath)
{
    return Retry([&] { return ::unlink(pszPath); });
}

int Link(const char* pszFrom, const char* pszTo)
{
    return Retry([&] { return ::link(pszFrom, pszTo); });
}

bool Getcwd(std::string& strDir)
{
    char sz[PATH_MAX];
    // Fails when the path does not fit in sz.
    if (::getcwd(sz, sizeof sz) == nullptr)
        return false;
    strDir = sz;
    return true;
}

bool Realpath(const char* pszPath, std::string& strResolved)
{
    // Given null, realpath allocates the result with malloc, so it must go back through free. It
    // fails when a part of the path does not exist.
    char* psz = ::realpath(pszPath, nullptr);
    if (psz == nullptr)
        return false;
    strResolved = psz;
    std::free(psz);
    return true;
}

int EventFd()
{
    return Retry([&] { return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); });
}

int SignalEventFd(int fd)
{
    eventfd_t one = 1;
    // Signals add up until drained: three calls before a drain leave a count of 3.
    return Retry([&] { return ::eventfd_write(fd, one); });
}

int DrainEventFd(int fd)
{
    eventfd_t count = 0;
    // One read takes the whole count, so several signals end in a single drain. With the count at
    // 0 it fails with EAGAIN, as the descriptor does not block.
    return Retry([&] { return ::eventfd_read(fd, &count); });
}

int Pipe(int fds[2])
{
    return ::pipe2(fds, O_NONBLOCK | O_CLOEXEC);
}

int Sigaction(int signo, const struct sigaction* pAction, struct sigaction* pOld)
{
    return ::sigaction(signo, pAction, pOld);
}

int CatchSignal(int signo, void (*pfnHandler)(int), struct sigaction* pOld)
{
    struct sigaction action { };
    action.sa_handler = pfnHandler;
    sigfillset(&action.sa_mask);
    // Not every call restarts: poll still returns EINTR after a handler has run, so the loops
    // above remain necessary.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signo, &action, pOld);
}

int IgnoreSignal(int signo)
{
    struct sigaction action { };
    // Unlike a handler, an ignored signal stays ignored in a program started by exec.
    action.sa_handler = SIG_IGN;
    return ::sigaction(signo, &action, nullptr);
}

int DefaultSignal(int signo)
{
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    return ::sigaction(signo, &action, nullptr);
}

int RaiseSignal(int signo)
{
    return ::raise(signo);
}

long GetTid()
{
    return long(::syscall(SYS_gettid));
}

long GetPid()
{
    return long(::getpid());
}

long GetEuid()
{
    return long(::geteuid());
}

bool InGroup(long gid)
{
    // Asked separately, because getgroups need not list the effective group.
    if (long(::getegid()) == gid)
        return true;
    // With size 0 it only counts the groups.
    const int cGroups = ::getgroups(0, nullptr);
    if (cGroups <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(cGroups));
    const int c = ::getgroups(cGroups, groups.data());
    // Only the first c entries are filled in, and a failed call gives -1, which must not reach the
    // search as a range.
    return c > 0 && std::find(groups.begin(), groups.begin() + c, gid_t(gid)) != groups.begin() + c;
}

bool GroupName(long gid, std::string& strName)
{
    std::vector<char> buffer(1024);
    for (;;) {
        group gr {};
        group* pgr = nullptr;
        const int rc = ::getgrgid_r(gid_t(gid), &gr, buffer.data(), buffer.size(), &pgr);
        // The buffer doubles from 1024 bytes up to 1 MiB; if that is still too small, the result
        // is false.
        if (rc == ERANGE && buffer.size() < 1024UL * 1024) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An unknown gid is no error to getgrgid_r: it returns 0 and leaves pgr null.
        if (rc != 0 || pgr == nullptr)
            return false;
        // gr_name points into buffer, so it is copied before buffer goes.
        strName = gr.gr_name;
        return true;
    }
}

bool ProcessExists(long pid)
{
    // Signal 0 is only checked, not delivered. A process that has ended but was not yet waited for
    // still counts.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int GetPriority(long tid)
{
    // -1 is a valid nice value, so errno tells the failure apart.
    errno = 0;
    // After -1 the caller looks at errno: 0 means a nice value of -1.
    return ::getpriority(PRIO_PROCESS, id_t(tid));
}

int SetPriority(long tid, int nice)
{
    // On Linux a thread id here changes that thread alone, not the whole process.
    return Retry([&] { return ::setpriority(PRIO_PROCESS, id_t(tid), nice); });
}

void SleepMs(unsigned long ms)
{
    // For example, 1500 ms become 1 s and 500000000 ns.
    timespec left { time_t(ms / 1000), long(ms % 1000) * 1000000L };
    // An interrupted nanosleep stores the time left in its second argument, so the next turn
    // sleeps only the rest.
    while (::nanosleep(&left, &left) == -1 && errno == EINTR) { }
}

void Yield()
{
    ::sched_yield();
}

} // namespace dossys
