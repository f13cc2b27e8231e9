// DosSetFilePtr, DosResetBuffer, DosMove, DosDelete and DosQueryFileGone over lseek(2), fsync(2),
// rename(2), unlink(2) and fstat(2).
#include "platform/dos/dosfile.h"

#include "platform/dos/doserror.h"
#include "platform/dos/doshandle.h"
#include "platform/dos/dossys.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

APIRET PathError(int err)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    default:
        return ERROR_WRITE_FAULT;
    }
}

} // namespace

APIRET DosSetFilePtr(HFILE hFile, LONG lOffset, ULONG ulMethod, PULONG pulNew)
{
    const doshandle::Ref h = doshandle::Find(hFile);
    if (!h)
        return ERROR_INVALID_HANDLE;
    if (h->type != HANDTYPE_FILE)
        return ERROR_SEEK_ON_DEVICE;
    const int whence = ulMethod == FILE_BEGIN ? SEEK_SET : ulMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    if (ulMethod > FILE_END)
        return ERROR_INVALID_FUNCTION;
    const long long llNew = dossys::Lseek(h->fd, lOffset, whence);
    if (llNew < 0)
        return errno == EINVAL ? ERROR_NEGATIVE_SEEK : ERROR_SEEK_ON_DEVICE;
    if (pulNew)
        *pulNew = ULONG(llNew);
    return NO_ERROR;
}

APIRET DosResetBuffer(HFILE hFile)
{
    const doshandle::Ref h = doshandle::Find(hFile);
    if (!h)
        return ERROR_INVALID_HANDLE;
    if (dossys::Fsync(h->fd) != 0 && errno != EINVAL && errno != EROFS)
        return errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    return NO_ERROR;
}

APIRET DosMove(PCSZ pszOld, PCSZ pszNew)
{
    if (!pszOld || !pszNew)
        return ERROR_INVALID_PARAMETER;
    return dossys::Rename(pszOld, pszNew) == 0 ? NO_ERROR : PathError(errno);
}

APIRET DosDelete(PCSZ pszFile)
{
    if (!pszFile)
        return ERROR_INVALID_PARAMETER;
    return dossys::Unlink(pszFile) == 0 ? NO_ERROR : PathError(errno);
}

APIRET DosQueryFileGone(HFILE hFile, BOOL* pfGone)
{
    const doshandle::Ref h = doshandle::Find(hFile);
    struct stat st {};
    if (!h || !pfGone || dossys::Fstat(h->fd, &st) != 0)
        return ERROR_INVALID_HANDLE;
    *pfGone = S_ISREG(st.st_mode) && st.st_nlink == 0 ? TRUE : FALSE;
    return NO_ERROR;
}
