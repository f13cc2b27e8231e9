// DosOpen, DosClose and DosQueryHType over open(2), flock(2) and the handle table.
#include "platform/dos/dosdevice.h"

#include "platform/dos/internal/devices/dosclaim.h"
#include "platform/dos/internal/devices/doshandle.h"
#include "platform/dos/internal/devices/dosname.h"
#include "platform/dos/internal/devices/dostty.h"
#include "platform/dos/internal/devices/dosttydev.h"
#include "platform/dos/internal/network/dosnet.h"
#include "platform/internal/dossys.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace dosname {

// Turns a port name into a path. COM numbers start at 1 and ttyS numbers at 0, so "COM3" or "com3"
// gives /dev/ttyS2. A name with a slash is taken as it stands, and the rest go below /dev:
// "ttyUSB0" gives /dev/ttyUSB0, and so does not miss its node for want of a folder. "COM0" is no
// port number and becomes /dev/COM0.
std::string DevicePath(const char* pszName)
{
    size_t cch = std::strlen(pszName);
    if (cch > 3 && std::toupper(UCHAR(pszName[0])) == 'C' && std::toupper(UCHAR(pszName[1])) == 'O'
        && std::toupper(UCHAR(pszName[2])) == 'M') {
        unsigned long n = 0;
        size_t i = 3;
        // The bound keeps n from overflowing. In "COM1234567" the loop stops at n = 123456 with a
        // digit left, so i is not cch and the name is treated as an ordinary one.
        for (; i < cch && std::isdigit(UCHAR(pszName[i])) && n < 100000; ++i)
            n = n * 10 + ULONG(pszName[i] - '0');
        if (i == cch && n >= 1)
            return "/dev/ttyS" + std::to_string(n - 1);
    }
    if (std::strchr(pszName, '/'))
        return pszName;
    return std::string("/dev/") + pszName;
}

} // namespace dosname

namespace {

using dosname::DevicePath;

// fMustExist only decides ENOENT: if the file had to be there, its absence is a failed open; if it
// could have been created, a folder on the way to it is missing.
APIRET ErrorFromErrno(int err, bool fMustExist)
{
    switch (err) {
    case ENOENT:
        return fMustExist ? ERROR_OPEN_FAILED : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EISDIR:
        return ERROR_DIRECTORY;
    case EBUSY:
    case EWOULDBLOCK:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EEXIST:
        return ERROR_OPEN_FAILED;
    case ENXIO:
    case ENODEV:
    case EIO:
        return ERROR_NOT_READY;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

ULONG TypeOf(const struct stat& st)
{
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return HANDTYPE_DEVICE;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return HANDTYPE_PIPE;
    return HANDTYPE_FILE;
}

// A handle's two eventfds: wakeFd for the close that ends a waiting read, settingsFd for a
// change of settings. Both or, with the error, neither.
APIRET MakeEventFds(int& wakeFd, int& settingsFd)
{
    wakeFd = dossys::EventFd();
    settingsFd = wakeFd < 0 ? -1 : dossys::EventFd();
    if (settingsFd >= 0)
        return NO_ERROR;
    // The error is taken before Close, which may overwrite errno. If the first eventfd failed, the
    // second was not tried, so errno still belongs to the first.
    const APIRET rc = ErrorFromErrno(errno, true);
    if (wakeFd >= 0)
        dossys::Close(wakeFd);
    return rc;
}

// The open(2) flags for an access mode and the open actions; ERROR_INVALID_PARAMETER for an
// unknown access mode, or for failing on an existing file without creating a new one.
APIRET OpenFlags(ULONG fsOpenFlags, ULONG fsOpenMode, int& flags)
{
    // O_NOCTTY keeps a tty from becoming the process's controlling terminal, O_NONBLOCK keeps the
    // open from waiting for a carrier on a serial line, and O_CLOEXEC keeps the descriptor out of
    // programs started later.
    flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    switch (fsOpenMode & 0x7) {
    case OPEN_ACCESS_READONLY:
        flags |= O_RDONLY;
        break;
    case OPEN_ACCESS_WRITEONLY:
        flags |= O_WRONLY;
        break;
    case OPEN_ACCESS_READWRITE:
        flags |= O_RDWR;
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    const ULONG ifExists = fsOpenFlags & 0x0F;
    const bool fCreate = (fsOpenFlags & OPEN_ACTION_CREATE_IF_NEW) != 0;
    if (fCreate)
        flags |= O_CREAT;
    if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS)
        flags |= O_EXCL;
    else if (ifExists == OPEN_ACTION_REPLACE_IF_EXISTS)
        flags |= O_TRUNC;
    // open(2) leaves O_EXCL without O_CREAT undefined for ordinary files, so this pair is refused
    // before any open is tried.
    if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS && !fCreate)
        return ERROR_INVALID_PARAMETER;
    return NO_ERROR;
}

// A tty: claimed when it is opened exclusively, its line made raw. iClaim gets the claim (-1:
// none), which the caller lets go of when the open fails later.
APIRET TakeTty(int fd, const std::string& path, bool fExclusive, termios& t, int& iClaim)
{
    // The claim comes before the line settings are changed, so a refused claim leaves them as they
    // were.
    if (fExclusive) {
        if (const APIRET rc = dosclaim::Claim(fd, path, iClaim); rc != NO_ERROR)
            return rc;
    }
    // Changes the caller's copy as well, so the device made from it later starts with the settings
    // the line was given.
    dostty::MakeRaw(t);
    if (dostty::TcSetAttr(fd, t) != 0)
        return ErrorFromErrno(errno, true);
    return NO_ERROR;
}

// The device behind an opened descriptor: a tty (ptTty its line settings) with the sysfs
// directory of its device number, or a file or pipe.
doshandle::Ref MakeDevice(
    int fd, int wakeFd, int settingsFd, int iClaim, const struct stat& st, const termios* ptTty)
{
    if (!ptTty)
        return dosdev::MakeStream(fd, wakeFd, settingsFd, TypeOf(st));
    // sysfs lists character devices by number, which works whatever name or link the port was
    // opened by: device 4:64 gives /sys/dev/char/4:64.
    std::string sysfsDir = "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":"
        + std::to_string(minor(st.st_rdev));
    return dosdev::MakeTty(fd, wakeFd, settingsFd, iClaim, std::move(sysfsDir), *ptTty);
}

APIRET OpenNetwork(PCSZ pszName, PHFILE phf, PULONG pulAction)
{
    int wakeFd = -1;
    int settingsFd = -1;
    if (const APIRET rc = MakeEventFds(wakeFd, settingsFd); rc != NO_ERROR)
        return rc;
    dosdev::Ref device;
    if (const APIRET rc = dosnet::Open(pszName, wakeFd, settingsFd, device); rc != NO_ERROR)
        return rc;
    *phf = doshandle::Add(std::move(device));
    // Nothing is created on this side, so a connection is reported as something that existed.
    if (pulAction)
        *pulAction = FILE_EXISTED;
    return NO_ERROR;
}

} // namespace

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
    ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2)
{
    (void)cbFile;
    (void)ulAttribute;
    (void)peaop2;
    if (!pszFileName || !phf)
        return ERROR_INVALID_PARAMETER;
    if (!*pszFileName)
        return ERROR_FILE_NOT_FOUND;
    // Network names branch off before the flags are examined, so open actions, access mode and
    // share mode have no effect on them.
    if (dosnet::IsNetworkName(pszFileName))
        return OpenNetwork(pszFileName, phf, pulAction);

    int flags = 0;
    if (const APIRET rc = OpenFlags(fsOpenFlags, fsOpenMode, flags); rc != NO_ERROR)
        return rc;
    const bool fCreate = (fsOpenFlags & OPEN_ACTION_CREATE_IF_NEW) != 0;

    const std::string path = DevicePath(pszFileName);
    const ULONG share = fsOpenMode & 0x70;
    const bool fExclusive = share == OPEN_SHARE_DENYREADWRITE;
    // Opening a port raises its modem lines, so a port another program has locked is refused
    // before it is touched.
    struct stat stPath { };
    // Only an exclusive open of a character device is checked here. If Stat fails, the open below
    // is left to report the error.
    if (fExclusive && dossys::Stat(path.c_str(), &stPath) == 0 && S_ISCHR(stPath.st_mode)
        && dosclaim::LockedByOther(path))
        return ERROR_SHARING_VIOLATION;

    // Asked before the open, because O_CREAT would make the file and the answer would then be yes
    // in either case.
    const bool fExisted = dossys::Access(path.c_str(), F_OK) == 0;
    int fd = dossys::Open(path.c_str(), flags, 0666);
    if (fd < 0)
        return ErrorFromErrno(errno, !fCreate);

    int iClaim = -1;
    // iClaim is captured by reference because TakeTty fills it in after this point; a copy would
    // stay -1 and the claim would not be released. The claim goes first, while the descriptor is
    // still open.
    auto fail = [fd, &iClaim](APIRET rc) {
        if (iClaim >= 0)
            dosclaim::Release(iClaim);
        dossys::Close(fd);
        return rc;
    };
    struct stat st { };
    if (dossys::Fstat(fd, &st) != 0)
        return fail(ErrorFromErrno(errno, true));

    // flock stops a second opener in this process and in any other, root included; it comes
    // before the claim so that a refused open never touches the owner's flag or lock.
    if (share != OPEN_SHARE_DENYNONE && share != 0) {
        // Deny-all takes the exclusive lock and the other denying modes a shared one, so two
        // deny-write opens can stand together but neither can stand beside a deny-all. LOCK_NB
        // makes a conflict fail at once instead of waiting. Closing the descriptor drops the lock,
        // so fail needs no step for it.
        if (dossys::Flock(fd, (fExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
            return fail(
                errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrorFromErrno(errno, true));
    }

    termios t {};
    // Reading the line settings is the test for a tty. A character device without them, such as
    // /dev/null, is handled as a stream, though its type is still HANDTYPE_DEVICE.
    const bool fTty = S_ISCHR(st.st_mode) && dostty::TcGetAttr(fd, &t) == 0;
    if (fTty) {
        if (const APIRET rc = TakeTty(fd, path, fExclusive, t, iClaim); rc != NO_ERROR)
            return fail(rc);
    }

    int wakeFd = -1;
    int settingsFd = -1;
    // The last step that returns an error. After it the descriptors and the claim are handed to
    // the device, so fail must not be used any more.
    if (const APIRET rc = MakeEventFds(wakeFd, settingsFd); rc != NO_ERROR)
        return fail(rc);
    *phf = doshandle::Add(MakeDevice(fd, wakeFd, settingsFd, iClaim, st, fTty ? &t : nullptr));
    if (pulAction)
        *pulAction = fExisted ? FILE_EXISTED : FILE_CREATED;
    return NO_ERROR;
}

APIRET DosClose(HFILE hFile)
{
    // The number stops working at once, but a call still holding a reference keeps the descriptor
    // open until it returns. A second close of the same number gets ERROR_INVALID_HANDLE.
    return doshandle::Remove(hFile) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr)
{
    doshandle::Ref handle = doshandle::Find(hFile);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (pType)
        *pType = handle->Type();
    if (pAttr)
        *pAttr = 0;
    return NO_ERROR;
}

APIRET DosQueryLostInput(HFILE hFile, PULONG pcbLost)
{
    doshandle::Ref handle = doshandle::Find(hFile);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (!pcbLost)
        return ERROR_INVALID_PARAMETER;
    // Starts at 0 because the caller's count is written even when the device returns an error.
    ULONG cbLost = 0;
    const APIRET rc = handle->TakeLostInput(cbLost);
    *pcbLost = cbLost;
    return rc;
}

APIRET DosQueryDeviceGroup(PCSZ pszName, PSZ pszGroup, ULONG cbGroup, BOOL* pfMember)
{
    if (!pszName || !pszGroup || cbGroup == 0 || !pfMember)
        return ERROR_INVALID_PARAMETER;
    struct stat st { };
    // Only a refusal is passed on as such; any other failure to look at the node counts as not
    // found.
    if (dossys::Stat(DevicePath(pszName).c_str(), &st) != 0)
        return ErrorFromErrno(errno, false) == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED
                                                                   : ERROR_FILE_NOT_FOUND;
    // Joining the group helps only if it may both read and write: mode 0660 passes, 0620 does not.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return ERROR_ACCESS_DENIED;
    std::string strGroup;
    // A group without a name is given by its number, as text.
    if (!dossys::GroupName(long(st.st_gid), strGroup))
        strGroup = std::to_string(st.st_gid);
    // Equal length is already too long because of the closing zero: "dialout" has 7 letters and
    // needs cbGroup of at least 8.
    if (strGroup.size() >= cbGroup)
        return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pszGroup, strGroup.c_str(), strGroup.size() + 1);
    *pfMember = dossys::InGroup(long(st.st_gid)) ? TRUE : FALSE;
    return NO_ERROR;
}

void DosReleaseDeviceLocks()
{
    dosclaim::ReleaseAll();
}
