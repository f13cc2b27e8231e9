/*
 * Starts Xvfb on a display number it picks itself and passes back its name (number 99 becomes
 * ":99") with the process id, or returns -1. StopXvfb ends and reaps that process.
 */
#include "bench/xvfb.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

pid_t StartXvfb(std::string* pDisplay)
{
    // Xvfb writes the number of the display it chose to the pipe once it accepts clients.
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = { "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
        "-nolisten", "tcp", nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc
        = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the write end closed, an Xvfb that exits early ends the read at once
    // instead of using up the ten seconds.
    close(fds[1]);
    std::string number;
    pollfd pfd { fds[0], POLLIN, 0 };
    char c;
    while (rc == 0 && poll(&pfd, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (rc != 0)
        return -1;
    if (number.empty()) {
        StopXvfb(pid);
        return -1;
    }
    *pDisplay = ":" + number;
    return pid;
}

void StopXvfb(pid_t pid)
{
    // Also keeps a failed start's -1 away from kill, where it would mean every process.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}
