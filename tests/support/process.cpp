#include "support/process.h"

#include "support/wait.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, bool quiet)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    for (char** pp = environ; *pp; ++pp)
        envp.push_back(*pp); // the first setting of a name wins
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        // A server must not hold the test's output open, or a test that dies leaves ctest
        // waiting for it.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // A test run from a shell's background job inherits SIGINT ignored; the program it starts
    // must meet the signals as a user's program does.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signo : { SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM })
        sigaddset(&defaults, signo);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

bool WaitForExit(pid_t pid, int* pStatus, std::chrono::milliseconds timeout)
{
    return WaitUntil([&] { return waitpid(pid, pStatus, WNOHANG) == pid; }, timeout);
}

} // namespace testsupport
