/*
 * Starts and ends a private Xvfb and runs command-line tools while this process keeps dispatching
 * its messages. The constructor learns the display number through a pipe and, for this process's
 * own windows, sets the environment, so it must run before Qt starts.
 */
#include "support/xserver.h"

#include "support/pm_fixture.h"
#include "support/process.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

XServer::XServer(For use)
    : m_use(use)
{
    // Xvfb writes the number of the display it chose to the pipe.
    int fds[2];
    if (pipe(fds) != 0) {
        m_why = "no pipe";
        return;
    }
    m_pid = Spawn({ "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
        "-nolisten", "tcp" });
    // With this copy closed, the read below sees end of file if Xvfb exits early and does not wait
    // out the 10 s.
    close(fds[1]);
    std::string number;
    pollfd pfd { fds[0], POLLIN, 0 };
    char c;
    while (m_pid > 0 && poll(&pfd, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // If Xvfb started but stayed silent, m_pid is kept so that the destructor still ends it, while
    // the empty display makes running() false.
    if (m_pid <= 0 || number.empty()) {
        m_why = m_pid <= 0 ? "Xvfb could not be started" : "Xvfb did not report its display";
        return;
    }
    m_display = ":" + number;
    if (m_use == For::ThisProcess) {
        setenv("DISPLAY", m_display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // This X session has no desktop bus; without this Qt's xcb plugin goes looking for one.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
}

XServer::~XServer()
{
    if (m_use == For::ThisProcess)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

void XServer::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

bool RunWhilePumping(const std::vector<std::string>& args, std::chrono::seconds timeout)
{
    const pid_t pid = Spawn(args, {}, false);
    if (pid <= 0)
        return false;
    int status = 0;
    // WNOHANG returns at once, so messages are dispatched between checks; a blocking wait would
    // stall a tool that needs an answer from this process's windows.
    const bool ended = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool XDoTool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    if (!RunWhilePumping(args))
        return false;
    PumpFor(std::chrono::milliseconds(50));
    return true;
}

} // namespace testsupport
