/*
 * Answers questions about names, directories and environment variables by asking the kernel
 * through dossys, and hands results back in the caller's buffers with an APIRET code. Arguments
 * are checked before the file system is touched. PathError turns errno into a code; DosFindFirst
 * and DosCreateDir step in around it, since a missing entry and a missing parent directory need
 * different answers. The state that lives between calls is the set of open search handles and the
 * last number issued, both guarded by g_findMutex.
 */
#include "platform/dos/dospath.h"

#include "platform/internal/dossys.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string JoinPath(const std::string& strDir, const std::string& strName)
{
    if (strDir.empty() || strDir.back() == '/')
        return strDir + strName;
    return strDir + '/' + strName;
}

// Anything that exists and is not a directory passes, a device node or a pipe included. A failing
// Stat of whatever cause reads as no file.
bool IsFile(const std::string& strName)
{
    struct stat st = {};
    return dossys::Stat(strName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

APIRET CopyOut(const std::string& strName, PBYTE pBuf, ULONG cbBuf)
{
    // The terminating NUL needs a byte too: a 10-character name takes a buffer of 11. On overflow
    // pBuf is left untouched.
    if (strName.size() >= cbBuf)
        return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pBuf, strName.c_str(), strName.size() + 1);
    return NO_ERROR;
}

// The directory part of a name, for telling a missing entry from a missing directory.
std::string ParentOf(const std::string& strName)
{
    const size_t iSlash = strName.rfind('/');
    if (iSlash == std::string::npos)
        return ".";
    // "/a/b" gives "/a", but "/a" must give "/", because cutting at index 0 would leave an empty
    // name.
    return iSlash == 0 ? "/" : strName.substr(0, iSlash);
}

APIRET PathError(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Search handles are never reused while the process runs.
std::mutex g_findMutex;
std::set<HDIR> g_findHandles;
// Raised before use, so the first handle issued is 2 and HDIR_SYSTEM itself is not handed out.
HDIR g_hdirLast = HDIR_SYSTEM;

} // namespace

APIRET DosQuerySysInfo(ULONG ulFirst, ULONG ulLast, PVOID pBuf, ULONG cbBuf)
{
    if (pBuf == nullptr || ulFirst != QSV_MAX_PATH_LENGTH || ulLast < ulFirst)
        return ERROR_INVALID_PARAMETER;
    if (ulLast != QSV_MAX_PATH_LENGTH)
        return ERROR_INVALID_PARAMETER;
    if (cbBuf < sizeof(ULONG))
        return ERROR_BUFFER_OVERFLOW;
    // The kernel's own limit for a path, terminating NUL included.
    const ULONG ulMaxPath = PATH_MAX;
    std::memcpy(pBuf, &ulMaxPath, sizeof ulMaxPath);
    return NO_ERROR;
}

APIRET DosSearchPath(ULONG flag, PCSZ pszPathOrName, PCSZ pszFilename, PBYTE pBuf, ULONG cbBuf)
{
    if (pszFilename == nullptr || *pszFilename == '\0' || pBuf == nullptr || cbBuf == 0)
        return ERROR_INVALID_PARAMETER;
    const std::string strName = pszFilename;
    if (strName.front() == '/')
        return IsFile(strName) ? CopyOut(strName, pBuf, cbBuf) : ERROR_FILE_NOT_FOUND;

    std::string strCwd;
    const bool fCwd = dossys::Getcwd(strCwd);
    // The relative name is tested against the process's own current directory; strCwd serves to
    // build the full name, so without it a match could not be reported.
    if ((flag & SEARCH_CUR_DIRECTORY) != 0 && fCwd && IsFile(strName))
        return CopyOut(JoinPath(strCwd, strName), pBuf, cbBuf);

    PCSZ pszList = pszPathOrName;
    // From here pszList is the variable's value instead of the argument. The lookup comes after
    // the current directory, so a match there succeeds even when the variable is not set.
    if ((flag & SEARCH_ENVIRONMENT) != 0) {
        // Nothing in the process changes its environment, so reading it races with nothing.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        if (pszPathOrName == nullptr || (pszList = std::getenv(pszPathOrName)) == nullptr)
            return ERROR_ENVVAR_NOT_FOUND;
    }
    if (pszList == nullptr)
        return ERROR_FILE_NOT_FOUND;

    // Directories are separated by ':' as in PATH; an empty element names nothing here, the
    // current directory being asked for with SEARCH_CUR_DIRECTORY.
    const std::string strList = pszList;
    size_t iStart = 0;
    while (iStart <= strList.size()) {
        // With no further ':' find gives npos, which min brings down to the size. For "/bin:/usr"
        // the elements end at 4 and 9; iStart then becomes 10 and the loop ends.
        const size_t iEnd = std::min(strList.find(':', iStart), strList.size());
        const std::string strDir = strList.substr(iStart, iEnd - iStart);
        iStart = iEnd + 1;
        if (strDir.empty())
            continue;
        const std::string strCandidate = JoinPath(strDir, strName);
        if (!IsFile(strCandidate))
            continue;
        if (strDir.front() == '/')
            return CopyOut(strCandidate, pBuf, cbBuf);
        if (!fCwd)
            return ERROR_PATH_NOT_FOUND;
        return CopyOut(JoinPath(strCwd, strCandidate), pBuf, cbBuf);
    }
    return ERROR_FILE_NOT_FOUND;
}

APIRET DosFindFirst(PCSZ pszFileName, HDIR* phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
    PULONG pcFileNames, ULONG ulInfoLevel)
{
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (pszFileName == nullptr || *pszFileName == '\0' || phdir == nullptr || pcFileNames == nullptr
        || *pcFileNames == 0)
        return ERROR_INVALID_PARAMETER;
    if (pfindbuf == nullptr || cbBuf < sizeof(FILEFINDBUF3))
        return ERROR_BUFFER_OVERFLOW;
    if (*phdir != HDIR_SYSTEM && *phdir != HDIR_CREATE) {
        std::lock_guard lock(g_findMutex);
        if (g_findHandles.count(*phdir) == 0)
            return ERROR_INVALID_HANDLE;
    }
    *pcFileNames = 0;

    const std::string strName = pszFileName;
    // Without a '/' rfind gives npos, and npos + 1 wraps to 0, so the whole name is the base.
    const std::string strBase = strName.substr(strName.rfind('/') + 1);
    if (strBase.size() > sizeof(FILEFINDBUF3::achName) - 1)
        return ERROR_FILENAME_EXCED_RANGE;

    struct stat st = {};
    if (dossys::Stat(strName.c_str(), &st) != 0) {
        const APIRET rc = PathError(errno);
        if (rc != ERROR_FILE_NOT_FOUND)
            return rc;
        // ENOENT does not say which part is missing, so the parent is looked up: for "/a/b" an
        // existing directory "/a" means no such entry, otherwise no such path.
        struct stat stDir = {};
        const std::string strParent = ParentOf(strName);
        if (dossys::Stat(strParent.c_str(), &stDir) != 0 || !S_ISDIR(stDir.st_mode))
            return ERROR_PATH_NOT_FOUND;
        return ERROR_NO_MORE_FILES;
    }
    const bool fDirectory = S_ISDIR(st.st_mode);
    if (fDirectory && (flAttribute & FILE_DIRECTORY) == 0)
        return ERROR_NO_MORE_FILES;

    FILEFINDBUF3 found = {};
    // Sizes past 32 bits are held at the largest value instead of wrapping: a 5 GiB file shows
    // 4294967295, not 1 GiB.
    found.cbFile = ULONG(std::min<uint64_t>(uint64_t(st.st_size), UINT32_MAX));
    found.cbFileAlloc = ULONG(std::min<uint64_t>(uint64_t(st.st_blocks) * 512, UINT32_MAX));
    found.attrFile = fDirectory ? FILE_DIRECTORY : 0;
    found.cchName = UCHAR(strBase.size());
    std::memcpy(found.achName, strBase.c_str(), strBase.size() + 1);
    std::memcpy(pfindbuf, &found, sizeof found);
    *pcFileNames = 1;

    // Issued last, so that a failed search leaves no handle behind for the caller to close.
    if (*phdir == HDIR_CREATE) {
        std::lock_guard lock(g_findMutex);
        *phdir = ++g_hdirLast;
        g_findHandles.insert(*phdir);
    }
    return NO_ERROR;
}

APIRET DosFindClose(HDIR hDir)
{
    if (hDir == HDIR_SYSTEM)
        return NO_ERROR;
    std::lock_guard lock(g_findMutex);
    return g_findHandles.erase(hDir) != 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}

// The caller gets a pointer into the environment itself, not a copy, and must not free it. On
// failure *ppszValue is left as it was.
APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue)
{
    if (pszName == nullptr || ppszValue == nullptr)
        return ERROR_INVALID_PARAMETER;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing in the process changes its environment
    PCSZ pszValue = std::getenv(pszName);
    if (pszValue == nullptr)
        return ERROR_ENVVAR_NOT_FOUND;
    *ppszValue = pszValue;
    return NO_ERROR;
}

APIRET DosQueryPathWritable(PCSZ pszPath)
{
    if (pszPath == nullptr || *pszPath == '\0')
        return ERROR_INVALID_PARAMETER;
    return dossys::AccessEffective(pszPath, W_OK) == 0 ? NO_ERROR : PathError(errno);
}

APIRET DosCreateDir(PCSZ pszDirName, PVOID pEABuf)
{
    if (pszDirName == nullptr || *pszDirName == '\0' || pEABuf != nullptr)
        return ERROR_INVALID_PARAMETER;
    if (dossys::Mkdir(pszDirName, S_IRWXU | S_IRWXG | S_IRWXO) == 0)
        return NO_ERROR;
    // These two are taken before PathError, which would report EEXIST as ERROR_GEN_FAILURE and
    // ENOENT as a missing file.
    switch (errno) {
    case EEXIST:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        return ERROR_PATH_NOT_FOUND;
    default:
        return PathError(errno);
    }
}
