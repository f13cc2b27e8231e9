#include "platform/prf/prffile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace prf {

namespace {

// One wrapper per system call: each retries EINTR and returns -1 with errno kept.
template <class Call> auto RetryEintr(Call call)
{
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

int SysOpen(const char* pszName, int flags, mode_t mode = 0)
{
    return RetryEintr([&] { return ::open(pszName, flags, mode); });
}

int SysClose(int fd)
{
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    return ::close(fd);
}

ssize_t SysRead(int fd, void* pv, size_t cb)
{
    return RetryEintr([&] { return ::read(fd, pv, cb); });
}

ssize_t SysWrite(int fd, const void* pv, size_t cb)
{
    return RetryEintr([&] { return ::write(fd, pv, cb); });
}

int SysFstat(int fd, struct stat* pst)
{
    return RetryEintr([&] { return ::fstat(fd, pst); });
}

int SysLstat(const char* pszName, struct stat* pst)
{
    return RetryEintr([&] { return ::lstat(pszName, pst); });
}

int SysFsync(int fd)
{
    return RetryEintr([&] { return ::fsync(fd); });
}

int SysFchmod(int fd, mode_t mode)
{
    return RetryEintr([&] { return ::fchmod(fd, mode); });
}

int SysMkostemp(char* pszTemplate, int flags)
{
    return RetryEintr([&] { return ::mkostemp(pszTemplate, flags); });
}

int SysFaccessat(const char* pszName, int mode)
{
    // AT_EACCESS: the rights of the effective user, who is the one that writes.
    return RetryEintr([&] { return ::faccessat(AT_FDCWD, pszName, mode, AT_EACCESS); });
}

int SysRename(const char* pszFrom, const char* pszTo)
{
    return RetryEintr([&] { return ::rename(pszFrom, pszTo); });
}

int SysUnlink(const char* pszName)
{
    return RetryEintr([&] { return ::unlink(pszName); });
}

bool SysRealpath(const char* pszName, std::string& strResolved)
{
    char* psz = ::realpath(pszName, nullptr);
    if (psz == nullptr)
        return false;
    strResolved = psz;
    std::free(psz);
    return true;
}

std::mutex g_hookMutex;
std::function<void(const char*, const char*)> g_beforeRename;

// Keeps errno of the failure, whatever the clean-up does.
int FailWith(int error, int fd, const std::string& strTemp)
{
    if (fd >= 0)
        SysClose(fd);
    if (!strTemp.empty())
        SysUnlink(strTemp.c_str());
    return error;
}

int WriteAll(int fd, const std::string& strText)
{
    size_t cbDone = 0;
    while (cbDone < strText.size()) {
        const ssize_t cb = SysWrite(fd, strText.data() + cbDone, strText.size() - cbDone);
        if (cb < 0)
            return errno;
        cbDone += size_t(cb);
    }
    return 0;
}

// The directory entry of the rename is made durable too; a failure here no longer endangers
// the file's contents, so it is not reported.
void SyncDirectory(const std::string& strDir)
{
    const int fd = SysOpen(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        SysFsync(fd);
        SysClose(fd);
    }
}

} // namespace

int ReadOrCreateFile(const std::string& strName, std::string& strText, mode_t& mode)
{
    // O_NONBLOCK keeps a FIFO given as profile from blocking the open; it is refused below.
    const int fd = SysOpen(strName.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC,
        S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    if (fd < 0)
        return errno;
    struct stat st = {};
    if (SysFstat(fd, &st) != 0)
        return FailWith(errno, fd, {});
    if (!S_ISREG(st.st_mode))
        return FailWith(EINVAL, fd, {});
    mode = st.st_mode & 07777;

    strText.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t cb = SysRead(fd, buffer, sizeof buffer);
        if (cb < 0)
            return FailWith(errno, fd, {});
        if (cb == 0)
            break;
        strText.append(buffer, size_t(cb));
    }
    SysClose(fd);
    return 0;
}

int ReplaceFile(const std::string& strName, const std::string& strText, mode_t mode)
{
    std::string strTarget = strName;
    struct stat st = {};
    if (SysLstat(strName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
        && !SysRealpath(strName.c_str(), strTarget))
        return errno;

    // The rename needs only the directory's permission; a profile its owner made read-only
    // stays untouched, as a write into it would.
    if (SysFaccessat(strTarget.c_str(), W_OK) != 0 && errno != ENOENT)
        return errno;

    const size_t iSlash = strTarget.rfind('/');
    const std::string strDir = iSlash == std::string::npos ? "." : strTarget.substr(0, iSlash + 1);
    const std::string strBase
        = iSlash == std::string::npos ? strTarget : strTarget.substr(iSlash + 1);
    std::string strTemp
        = (iSlash == std::string::npos ? std::string() : strDir) + '.' + strBase + ".XXXXXX";
    const int fd = SysMkostemp(strTemp.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;

    if (int error = WriteAll(fd, strText); error != 0)
        return FailWith(error, fd, strTemp);
    if (SysFchmod(fd, mode) != 0 || SysFsync(fd) != 0)
        return FailWith(errno, fd, strTemp);
    if (SysClose(fd) != 0)
        return FailWith(errno, -1, strTemp);

    {
        std::lock_guard lock(g_hookMutex);
        if (g_beforeRename)
            g_beforeRename(strTemp.c_str(), strTarget.c_str());
    }
    if (SysRename(strTemp.c_str(), strTarget.c_str()) != 0)
        return FailWith(errno, -1, strTemp);
    SyncDirectory(strDir);
    return 0;
}

void SetBeforeRenameHook(std::function<void(const char*, const char*)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_beforeRename = std::move(hook);
}

} // namespace prf
