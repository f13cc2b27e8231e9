// One wrapper per POSIX call the layer's device, thread, path and profile services make. Each
// retries EINTR where a retry is right and leaves errno as the call set it. Internal to the layer.
// No system header is included here: the bit-rate code includes <asm/termbits.h>, which
// cannot live beside <termios.h>.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

struct pollfd;
struct sigaction;
struct stat;

namespace dossys {

int Open(const char* pszPath, int flags, unsigned mode = 0);
// Not retried: Linux releases the descriptor even when close is interrupted.
int Close(int fd);
long Read(int fd, void* pv, size_t cb);
long Write(int fd, const void* pv, size_t cb);
// Waits at most msTimeout (negative: without limit), also across interruptions.
int Poll(pollfd* pfds, unsigned long cfds, int msTimeout);
// Waits until the steady clock reaches deadline at the latest, to the microsecond (ppoll), also
// across interruptions.
int PollUntil(pollfd* pfds, unsigned long cfds, std::chrono::steady_clock::time_point deadline);
int Ioctl(int fd, unsigned long request, void* pArg);
int IoctlInt(int fd, unsigned long request, int value);
int Flock(int fd, int operation);
int Fstat(int fd, struct stat* pst);
int Access(const char* pszPath, int mode);
// With the rights of the effective user, who is the one that will write.
int AccessEffective(const char* pszPath, int mode);
int Stat(const char* pszPath, struct stat* pst);
int Lstat(const char* pszPath, struct stat* pst);
int Fsync(int fd);
// The new offset, or -1 with errno.
long long Lseek(int fd, long long llOffset, int whence);
int Fchmod(int fd, unsigned mode);
// uid or gid -1 leaves that one as it is.
int Fchown(int fd, long uid, long gid);
int Mkostemp(char* pszTemplate, int flags);
int Mkdir(const char* pszPath, unsigned mode);
int Rename(const char* pszFrom, const char* pszTo);
int Unlink(const char* pszPath);
int Link(const char* pszFrom, const char* pszTo);
bool Getcwd(std::string& strDir);
bool Realpath(const char* pszPath, std::string& strResolved);
// A non-blocking, close-on-exec eventfd.
int EventFd();
// Adds 1 to an eventfd, waking every poll on it.
int SignalEventFd(int fd);
// Takes an eventfd's count back to 0.
int DrainEventFd(int fd);
// A non-blocking, close-on-exec pipe: fds[0] reads, fds[1] writes.
int Pipe(int fds[2]);
// Sets the action for signo (pAction null: only queries it); the old one goes to *pOld when given.
int Sigaction(int signo, const struct sigaction* pAction, struct sigaction* pOld);
// Installs a handler that runs with every signal blocked and lets interrupted calls restart.
int CatchSignal(int signo, void (*pfnHandler)(int), struct sigaction* pOld);
int IgnoreSignal(int signo);
// The default action again. Async-signal-safe.
int DefaultSignal(int signo);
// Sends signo to the calling thread. Async-signal-safe.
int RaiseSignal(int signo);
long GetTid();
long GetPid();
long GetEuid();
// Whether the process's effective or supplementary groups hold gid.
bool InGroup(long gid);
// The group's name, false when it has none.
bool GroupName(long gid, std::string& strName);
// Whether the process exists (kill with signal 0; a process of another user counts).
bool ProcessExists(long pid);
int GetPriority(long tid);
int SetPriority(long tid, int nice);
// Sleeps the whole time, also across interruptions.
void SleepMs(unsigned long ms);
void Yield();

} // namespace dossys
