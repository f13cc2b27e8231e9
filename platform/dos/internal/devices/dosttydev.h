// The tty as a device of the handle table: the serial driver's requests mapped onto termios,
// modem-line and break ioctls and sysfs. Internal to the layer.
#pragma once

#include "platform/dos/internal/devices/dosdevbase.h"

#include <string>
#include <termios.h>

namespace dosdev {

// Takes fd, a tty in raw mode whose settings are t, and the claim on it (-1 for none), which
// it releases when the last reference goes, after giving unsent output a short time. sysfsDir
// is the tty's sysfs folder, empty when it has none.
Ref MakeTty(int fd, int wakeFd, int settingsFd, int iClaim, std::string sysfsDir, const termios& t);

} // namespace dosdev
