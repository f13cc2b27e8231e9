#include "support/xserver.h"

#include "support/pm_fixture.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// With quiet, the child's output goes to /dev/null: a server must not hold the test's output
// open, or a test that dies leaves ctest waiting for the server.
pid_t Spawn(const std::vector<std::string>& args, bool quiet)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

} // namespace

XServer::XServer()
{
    // Xvfb writes the number of the display it chose to the pipe.
    int fds[2];
    if (pipe(fds) != 0) {
        m_why = "no pipe";
        return;
    }
    m_pid = Spawn({ "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp" },
        true);
    close(fds[1]);
    std::string number;
    pollfd pfd { fds[0], POLLIN, 0 };
    char c;
    while (m_pid > 0 && poll(&pfd, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (m_pid <= 0 || number.empty()) {
        m_why = m_pid <= 0 ? "Xvfb could not be started" : "Xvfb did not report its display";
        return;
    }
    m_display = ":" + number;
    setenv("DISPLAY", m_display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // This X session has no desktop bus; without this Qt's xcb plugin goes looking for one.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

XServer::~XServer()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

bool RunWhilePumping(const std::vector<std::string>& args, std::chrono::seconds timeout)
{
    const pid_t pid = Spawn(args, false);
    if (pid <= 0)
        return false;
    int status = 0;
    const bool ended = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
