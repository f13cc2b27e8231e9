#include "platform/prf/internal/prffile.h"

#include "platform/internal/dossys.h"
#include "platform/prf/internal/prfextend.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace prf {

namespace {

constinit Extension g_extension;

// Keeps errno of the failure, whatever the clean-up does.
int FailWith(int error, int fd, const std::string& strTemp)
{
    if (fd >= 0)
        dossys::Close(fd);
    if (!strTemp.empty())
        dossys::Unlink(strTemp.c_str());
    return error;
}

int WriteAll(int fd, const std::string& strText)
{
    size_t cbDone = 0;
    while (cbDone < strText.size()) {
        const ssize_t cb = dossys::Write(fd, strText.data() + cbDone, strText.size() - cbDone);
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
    const int fd = dossys::Open(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        dossys::Fsync(fd);
        dossys::Close(fd);
    }
}

// The new file takes the old one's owner and group where this process may give them, so that
// a save by another user (root, say) leaves the file to its owner. An ordinary user can only
// pass on a group of their own, and otherwise the file becomes theirs, as an editor's would.
void KeepOwner(int fd, const std::string& strTarget)
{
    struct stat st = {};
    if (dossys::Stat(strTarget.c_str(), &st) != 0)
        return;
    if (dossys::Fchown(fd, long(st.st_uid), long(st.st_gid)) != 0)
        dossys::Fchown(fd, -1, long(st.st_gid));
}

} // namespace

int ReadOrCreateFile(const std::string& strName, std::string& strText, mode_t& mode)
{
    // O_NONBLOCK keeps a FIFO given as profile from blocking the open; it is refused below.
    const int fd = dossys::Open(strName.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC,
        S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    if (fd < 0)
        return errno;
    struct stat st = {};
    if (dossys::Fstat(fd, &st) != 0)
        return FailWith(errno, fd, {});
    if (!S_ISREG(st.st_mode))
        return FailWith(EINVAL, fd, {});
    mode = st.st_mode & 07777;

    strText.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t cb = dossys::Read(fd, buffer, sizeof buffer);
        if (cb < 0)
            return FailWith(errno, fd, {});
        if (cb == 0)
            break;
        strText.append(buffer, size_t(cb));
    }
    dossys::Close(fd);
    return 0;
}

int ReplaceFile(const std::string& strName, const std::string& strText, mode_t mode)
{
    std::string strTarget = strName;
    struct stat st = {};
    if (dossys::Lstat(strName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
        && !dossys::Realpath(strName.c_str(), strTarget))
        return errno;

    // The rename needs only the directory's permission; a profile its owner made read-only
    // stays untouched, as a write into it would.
    if (dossys::AccessEffective(strTarget.c_str(), W_OK) != 0 && errno != ENOENT)
        return errno;

    const size_t iSlash = strTarget.rfind('/');
    const std::string strDir = iSlash == std::string::npos ? "." : strTarget.substr(0, iSlash + 1);
    const std::string strBase
        = iSlash == std::string::npos ? strTarget : strTarget.substr(iSlash + 1);
    std::string strTemp
        = (iSlash == std::string::npos ? std::string() : strDir) + '.' + strBase + ".XXXXXX";
    const int fd = dossys::Mkostemp(strTemp.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;

    if (int error = WriteAll(fd, strText); error != 0)
        return FailWith(error, fd, strTemp);
    KeepOwner(fd, strTarget);
    if (dossys::Fchmod(fd, mode) != 0 || dossys::Fsync(fd) != 0)
        return FailWith(errno, fd, strTemp);
    if (dossys::Close(fd) != 0)
        return FailWith(errno, -1, strTemp);

    if (const auto beforeRename = g_extension.beforeRename)
        beforeRename(strTemp.c_str(), strTarget.c_str());
    if (dossys::Rename(strTemp.c_str(), strTarget.c_str()) != 0)
        return FailWith(errno, -1, strTemp);
    SyncDirectory(strDir);
    return 0;
}

Extension& Extensions()
{
    return g_extension;
}

} // namespace prf
