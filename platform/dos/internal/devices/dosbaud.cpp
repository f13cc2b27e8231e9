/*
 * Reads and sets a tty's bit rate as plain numbers through ioctls; SetRate starts from the current
 * settings so that all but the rate stay as they were.
 */
#include "platform/dos/internal/devices/dosbaud.h"

#include "platform/internal/dossys.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <linux/serial.h>

namespace dosbaud {

int SetRate(int fd, unsigned long ulRate)
{
    termios2 t {};
    if (dossys::Ioctl(fd, TCGETS2, &t) != 0)
        return errno;
    // The input rate has its own field, IBSHIFT bits up; BOTHER in both fields makes the driver
    // take c_ispeed and c_ospeed.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = speed_t(ulRate);
    t.c_ospeed = speed_t(ulRate);
    return dossys::Ioctl(fd, TCSETS2, &t) == 0 ? 0 : errno;
}

int GetRate(int fd, unsigned long* pulRate)
{
    termios2 t {};
    if (dossys::Ioctl(fd, TCGETS2, &t) != 0)
        return errno;
    *pulRate = t.c_ospeed;
    return 0;
}

unsigned long MaxRate(int fd, unsigned long ulUartClock)
{
    serial_struct ss {};
    if (dossys::Ioctl(fd, TIOCGSERIAL, &ss) == 0 && ss.baud_base > 0)
        return unsigned(ss.baud_base);
    // A smaller clock would divide to 0.
    if (ulUartClock >= 16)
        return ulUartClock / 16;
    return 115200;
}

} // namespace dosbaud
