// termios2 comes from <asm/termbits.h>, which clashes with <termios.h>, so this file uses it
// alone: it reads any bit rate, not only the ones with a B-constant.
#include "sim/linesettings.h"

#include "sim/sys.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

namespace sim {

std::string DescribeLine(int fd)
{
    termios2 line {};
    if (sys::Ioctl(fd, TCGETS2, &line) != 0)
        return {};
    const char* bits = "8";
    switch (line.c_cflag & CSIZE) {
    case CS5:
        bits = "5";
        break;
    case CS6:
        bits = "6";
        break;
    case CS7:
        bits = "7";
        break;
    default:
        break;
    }
    const char* parity = !(line.c_cflag & PARENB) ? "N"
        : (line.c_cflag & CMSPAR)                 ? ((line.c_cflag & PARODD) ? "M" : "S")
        : (line.c_cflag & PARODD)                 ? "O"
                                                  : "E";
    return std::to_string(line.c_ospeed) + " bit/s " + bits + parity
        + ((line.c_cflag & CSTOPB) ? "2" : "1")
        + ((line.c_cflag & CRTSCTS) ? ", CTS/RTS flow control" : ", no flow control");
}

} // namespace sim
