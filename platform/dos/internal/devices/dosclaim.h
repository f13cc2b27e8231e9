// A claim on a serial port: its exclusive flag and the UUCP lock file that Linux serial
// programs share, kept in a table that can be let go of on any way out of the process.
// Internal to the layer.
#pragma once

#include "platform/dos/doserror.h"

#include <string>

namespace dosclaim {

// Whether another live process holds the lock file of the device at strPath, so that the port
// is refused before opening it can disturb its lines. Any thread.
bool LockedByOther(const std::string& strPath);

// Claims the tty open on fd: refuses one that another opener has marked exclusive or whose lock
// file names another live process (ERROR_SHARING_VIOLATION), else takes the lock file (where the
// lock directory lets this process write it) and sets the exclusive flag. Returns 0 and the
// claim's number for Release, or an error number with nothing taken. Any thread.
APIRET Claim(int fd, const std::string& strPath, int& iClaim);

// Clears the flag and removes the lock file of the claim, unless ReleaseAll already did.
// The descriptor stays open. Any thread.
void Release(int iClaim);

// Releases every claim this process holds, leaving the descriptors open. Async-signal-safe;
// registered to run at exit().
void ReleaseAll() noexcept;

// The lock file's name for a device path: the node a symbolic link points to, without /dev/,
// each further '/' an '_' (/dev/pts/3 gives LCK..pts_3).
std::string LockFileName(const std::string& strPath);

} // namespace dosclaim
