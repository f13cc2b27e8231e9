#include "support/xserver.h"

#include "support/pm_fixture.h"

#include <gtest/gtest.h>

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
pid_t Spawn(const std::vector<std::string>& args, bool quiet = false)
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

// True once the child has ended; its status goes to *pStatus.
bool Reaped(pid_t pid, int* pStatus)
{
    return waitpid(pid, pStatus, WNOHANG) == pid;
}

} // namespace

XServer::XServer()
{
    // Xvfb picks a free display itself and writes its number to the pipe, so that tests
    // running side by side never share a server.
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe for Xvfb";
        return;
    }
    m_pid = Spawn({ "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp" },
        true);
    close(fds[1]);
    if (m_pid <= 0) {
        close(fds[0]);
        ADD_FAILURE() << "Xvfb could not be started";
        return;
    }
    std::string number;
    pollfd pfd { fds[0], POLLIN, 0 };
    char c;
    while (poll(&pfd, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        ADD_FAILURE() << "Xvfb did not report its display";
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

bool XDoTool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    const pid_t pid = Spawn(args);
    if (pid <= 0)
        return false;
    int status = 0;
    if (!PumpUntil([&] { return Reaped(pid, &status); }, std::chrono::seconds(10))) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    PumpFor(std::chrono::milliseconds(50));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
