// Thin wrappers over the POSIX calls the simulator makes: each retries EINTR and leaves errno
// as the call set it, so callers can name the failing call in their message.
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>

namespace sim::sys {

// Runs call until it stops failing with EINTR; returns what it last returned.
template <typename Call> auto Retry(Call call)
{
    for (;;) {
        auto result = call();
        if (!(result == -1 && errno == EINTR))
            return result;
    }
}

int Open(const char* path, int flags, mode_t mode = 0);
int Close(int fd); // keeps errno of the caller when it succeeds
ssize_t Read(int fd, void* buffer, size_t size);
ssize_t Write(int fd, const void* buffer, size_t size);
// Writes everything to a blocking descriptor; false on the first failure.
bool WriteAll(int fd, const void* buffer, size_t size);
int Ioctl(int fd, unsigned long request, void* argument);

} // namespace sim::sys
