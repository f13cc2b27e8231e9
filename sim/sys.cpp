/*
 * Makes the system calls through Retry, so a signal doesn't surface as a failure; Close alone
 * makes a single attempt. WriteAll is built on Write and so gets the same retries.
 */
#include "sim/sys.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sim::sys {

int Open(const char* path, int flags, mode_t mode)
{
    return Retry([&] { return ::open(path, flags, mode); });
}

int Close(int fd)
{
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    const int saved = errno;
    const int result = ::close(fd);
    // After success the caller's errno is put back, so cleanup doesn't hide an earlier error.
    if (result == 0)
        errno = saved;
    return result;
}

ssize_t Read(int fd, void* buffer, size_t size)
{
    return Retry([&] { return ::read(fd, buffer, size); });
}

ssize_t Write(int fd, const void* buffer, size_t size)
{
    return Retry([&] { return ::write(fd, buffer, size); });
}

bool WriteAll(int fd, const void* buffer, size_t size)
{
    const char* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t written = Write(fd, bytes, size);
        // A result of 0 also ends the loop, which could otherwise repeat without progress.
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

int Ioctl(int fd, unsigned long request, void* argument)
{
    return Retry([&] { return ::ioctl(fd, request, argument); });
}

} // namespace sim::sys
