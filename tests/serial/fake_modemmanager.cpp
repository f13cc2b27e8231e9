// Stands in for ModemManager probing a port: holds the device named by its argument open with
// the exclusive flag set, as ModemManager does, until it is ended. Its file name makes the
// process's name.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0)
        return 1;
    for (;;)
        ::pause();
}
