// Claims on serial ports: the exclusive flag and the UUCP lock file, kept in a fixed table so
// that a handler of a fatal signal can let go of them without taking a lock or allocating.
#include "platform/dos/internal/devices/dosclaim.h"

#include "platform/dos/internal/dosextend.h"
#include "platform/internal/dossys.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace dosclaim {

namespace {

constexpr int CLAIMS = 16; // a process holds one port at a time; a few more for tests
enum State : int { FREE, FILLING, HELD, RELEASING, RELEASED };

struct Slot {
    std::atomic<int> state { FREE };
    int fd = -1;
    long pid = 0; // the claiming process: a child forked since inherits the table, not the claim
    dev_t rdev = 0; // the tty the flag was set on
    char szPath[PATH_MAX] = {}; // the device, to reach its tty after a hang-up
    char szLock[PATH_MAX] = {}; // empty: no lock file was taken
};
static_assert(std::atomic<int>::is_always_lock_free);

Slot g_slots[CLAIMS];

std::string LockDirectory()
{
    if (const auto lockDirectory = dos::Extensions().lockDirectory)
        return lockDirectory();
    return "/run/lock";
}

enum class Holder { None, Stale, ThisProcess, Other };

// Who holds a lock file: the process it names (ASCII, as ten characters and a newline), or none
// when it names no process that still runs. *pst is the file looked at.
Holder Examine(const std::string& strLock, struct stat* pst = nullptr)
{
    const int fd = dossys::Open(strLock.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) // a lock that is there and cannot be read is another's
        return errno == ENOENT || errno == ENOTDIR ? Holder::None : Holder::Other;
    char ach[32] = {};
    const long cb = dossys::Read(fd, ach, sizeof ach - 1);
    const bool fStat = pst == nullptr || dossys::Fstat(fd, pst) == 0;
    dossys::Close(fd);
    if (!fStat)
        return Holder::Other;
    const long pid = cb > 0 ? std::strtol(ach, nullptr, 10) : 0;
    if (pid <= 0 || !dossys::ProcessExists(pid))
        return Holder::Stale;
    return pid == dossys::GetPid() ? Holder::ThisProcess : Holder::Other;
}

bool HeldInThisProcess(const std::string& strLock)
{
    return std::any_of(std::begin(g_slots), std::end(g_slots), [&](const Slot& slot) {
        return slot.state.load(std::memory_order_acquire) == HELD && strLock == slot.szLock;
    });
}

// Openers of this layer, in this process and in others, claim their ports one at a time: a
// flock of the lock directory, held for the life of this object. It is waited for a bounded
// time only, since the caller may be the window thread. Other programs do not take it; against
// them RemoveStale keeps this opener from removing a lock they have just taken.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& strDir)
        : m_fd(dossys::Open(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        for (int iTry = 0; m_fd >= 0 && iTry < kTries; ++iTry) {
            if (dossys::Flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK)
                break;
            dossys::SleepMs(1);
        }
        if (m_fd >= 0)
            dossys::Close(m_fd);
        m_fd = -1;
    }
    ~DirectoryLock()
    {
        if (m_fd >= 0)
            dossys::Close(m_fd); // lets go of the flock
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    static constexpr int kTries = 200; // a claim holds it for a few system calls
    int m_fd;
};

enum class Removal { Done, Replaced, Failed };

// Removes the stale lock strName, the file that Examine looked at (stExamined), but never one
// that another opener has put in its place since: the file is first moved aside, atomically,
// and is put back when it turns out to be another's (Replaced). Failed: it could not be moved
// (a sticky lock directory keeps another user's file), and stays.
Removal RemoveStale(
    const std::string& strDir, const std::string& strName, const struct stat& stExamined)
{
    std::string strAside = strDir + "/.LSTALE.XXXXXX";
    const int fd = dossys::Mkostemp(strAside.data(), O_CLOEXEC);
    if (fd < 0)
        return Removal::Failed;
    dossys::Close(fd);
    if (dossys::Rename(strName.c_str(), strAside.c_str()) != 0) {
        const bool fGone = errno == ENOENT;
        dossys::Unlink(strAside.c_str());
        return fGone ? Removal::Done : Removal::Failed;
    }
    struct stat st { };
    const bool fSame = dossys::Stat(strAside.c_str(), &st) == 0 && st.st_ino == stExamined.st_ino
        && st.st_dev == stExamined.st_dev;
    if (!fSame)
        dossys::Link(strAside.c_str(), strName.c_str()); // another's fresh lock goes back
    dossys::Unlink(strAside.c_str());
    return fSame ? Removal::Done : Removal::Replaced;
}

// Takes the device's lock file. It is written under a name of its own and linked into place,
// which like O_EXCL fails where the name exists, and besides never lets another program read it
// half written. Returns 0 with the lock's name (empty where the directory does not let this
// process write: the port is used without a lock), or ERROR_SHARING_VIOLATION when a live
// process holds it.
APIRET TakeLock(const std::string& strDir, const std::string& strPath, std::string& strLock)
{
    strLock.clear();
    const std::string strName = strDir + "/" + LockFileName(strPath);
    if (strName.size() >= PATH_MAX)
        return NO_ERROR;
    std::string strTemp = strDir + "/.LTMP.XXXXXX";
    const int fd = dossys::Mkostemp(strTemp.data(), O_CLOEXEC);
    if (fd < 0)
        return NO_ERROR;
    char achPid[16];
    const int cchPid = std::snprintf(achPid, sizeof achPid, "%10ld\n", dossys::GetPid());
    const bool fWritten = dossys::Write(fd, achPid, size_t(cchPid)) == cchPid;
    dossys::Fchmod(fd, 0644);
    dossys::Close(fd);

    APIRET rc = NO_ERROR;
    for (int iTry = 0; fWritten && iTry < 3; ++iTry) {
        if (dossys::Link(strTemp.c_str(), strName.c_str()) == 0) {
            strLock = strName;
            break;
        }
        if (errno != EEXIST)
            break; // a file system without links: no lock
        struct stat st { };
        const Holder holder = Examine(strName, &st);
        if (holder == Holder::Other
            || (holder == Holder::ThisProcess && HeldInThisProcess(strName))) {
            rc = ERROR_SHARING_VIOLATION;
            break;
        }
        // Left by a process that has ended, or by an earlier one that had this process's id.
        // One this process may not remove is left, and the port used without a lock.
        const Removal removal
            = holder == Holder::None ? Removal::Done : RemoveStale(strDir, strName, st);
        if (removal == Removal::Replaced)
            rc = ERROR_SHARING_VIOLATION;
        if (removal != Removal::Done)
            break;
    }
    dossys::Unlink(strTemp.c_str());
    return rc;
}

// The work of a release; the caller has moved the slot to RELEASING. A descriptor the line hung
// up under no longer reaches the tty (EIO), and the flag would stay on the device; a fresh
// descriptor clears it where this process may open a flagged tty (root), but only on the tty
// this claim flagged: while the claim's descriptor is open, no other tty can take that device
// number, so a device that another has plugged in (or claimed) under the name since keeps its
// flag.
void Undo(const Slot& slot) noexcept
{
    if (dossys::Ioctl(slot.fd, TIOCNXCL, nullptr) != 0 && errno == EIO && slot.rdev != 0) {
        const int fd = dossys::Open(slot.szPath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        struct stat st { };
        if (fd >= 0 && dossys::Fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)
            && st.st_rdev == slot.rdev)
            dossys::Ioctl(fd, TIOCNXCL, nullptr);
        if (fd >= 0)
            dossys::Close(fd);
    }
    if (slot.szLock[0] != '\0')
        dossys::Unlink(slot.szLock);
}

void ReleaseAtExit()
{
    ReleaseAll();
}

} // namespace

std::string LockFileName(const std::string& strPath)
{
    std::string strNode;
    if (!dossys::Realpath(strPath.c_str(), strNode))
        strNode = strPath;
    if (strNode.starts_with("/dev/"))
        strNode.erase(0, 5);
    std::replace(strNode.begin(), strNode.end(), '/', '_');
    return "LCK.." + strNode;
}

bool LockedByOther(const std::string& strPath)
{
    return Examine(LockDirectory() + "/" + LockFileName(strPath)) == Holder::Other;
}

APIRET Claim(int fd, const std::string& strPath, int& iClaim)
{
    // exit() from inside Qt (the X server went away) ends the process without the program's
    // shutdown; a pty would keep the flag and refuse every later opener.
    [[maybe_unused]] static const bool s_fAtExit = std::atexit(ReleaseAtExit) == 0;

    // From the look at the flag until the claim is in the table, so that no other opener of
    // this layer sees the flag still clear or takes this claim's fresh lock for a stale one.
    const std::string strDir = LockDirectory();
    const DirectoryLock dirLock(strDir);

    // Root opens a port that another program has marked exclusive; the flag still says it is
    // in use.
    int fExclusive = 0;
    if (dossys::Ioctl(fd, TIOCGEXCL, &fExclusive) == 0 && fExclusive != 0)
        return ERROR_SHARING_VIOLATION;

    int i = 0;
    for (; i < CLAIMS; ++i) {
        int free = FREE;
        if (g_slots[i].state.compare_exchange_strong(free, FILLING))
            break;
    }
    if (i == CLAIMS)
        return ERROR_TOO_MANY_OPEN_FILES;
    Slot& slot = g_slots[i];
    if (strPath.size() >= sizeof slot.szPath) {
        slot.state.store(FREE);
        return ERROR_FILENAME_EXCED_RANGE;
    }
    std::string strLock;
    if (const APIRET rc = TakeLock(strDir, strPath, strLock); rc != NO_ERROR) {
        slot.state.store(FREE);
        return rc;
    }
    dossys::Ioctl(fd, TIOCEXCL, nullptr);
    struct stat st { };
    slot.rdev = dossys::Fstat(fd, &st) == 0 ? st.st_rdev : 0;
    slot.fd = fd;
    slot.pid = dossys::GetPid();
    std::memcpy(slot.szPath, strPath.c_str(), strPath.size() + 1);
    std::memcpy(slot.szLock, strLock.c_str(), strLock.size() + 1);
    slot.state.store(HELD, std::memory_order_release);
    iClaim = i;
    return NO_ERROR;
}

void Release(int iClaim)
{
    if (iClaim < 0 || iClaim >= CLAIMS)
        return;
    Slot& slot = g_slots[iClaim];
    int state = HELD;
    if (slot.state.compare_exchange_strong(state, RELEASING)) {
        Undo(slot);
        slot.state.store(FREE, std::memory_order_release);
    } else if (state == RELEASED) {
        slot.state.compare_exchange_strong(state, FREE);
    }
    // RELEASING: ReleaseAll is at work on it as the process ends; the slot stays taken.
}

void ReleaseAll() noexcept
{
    const int errnoSaved = errno;
    const long pid = dossys::GetPid();
    for (Slot& slot : g_slots) {
        int state = HELD;
        if (!slot.state.compare_exchange_strong(state, RELEASING))
            continue;
        if (slot.pid != pid) {
            slot.state.store(HELD, std::memory_order_release);
            continue;
        }
        Undo(slot);
        slot.state.store(RELEASED, std::memory_order_release);
    }
    errno = errnoSaved;
}

} // namespace dosclaim
