// A private X server (Xvfb) for tests that must see real pixels or type real keys, and running
// X tools (xdotool) against it while the message loop keeps going.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// Starts Xvfb on a display it picks itself, so that tests running side by side never share a
// server. For this process's own windows it points DISPLAY and QT_QPA_PLATFORM (xcb) at it until
// it goes, and then the offscreen platform is back; a server only for child programs leaves the
// environment alone (pass display() to them).
class XServer {
public:
    enum class For { ThisProcess, ChildProgramsOnly };

    explicit XServer(For use = For::ThisProcess);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Whether the server runs; the reason it does not goes to why().
    bool running() const { return m_pid > 0 && !m_display.empty(); }
    const std::string& why() const { return m_why; }
    const std::string& display() const { return m_display; }

    // Ends the server at once (SIGKILL: the abrupt end a client may meet).
    void kill();

private:
    For m_use;
    int m_pid = -1;
    std::string m_display;
    std::string m_why;
};

// Runs the program args[0] (found on PATH) to its end while the window system dispatches its
// messages. True when it ended with status 0 within the time-out. Window thread.
bool RunWhilePumping(
    const std::vector<std::string>& args, std::chrono::seconds timeout = std::chrono::seconds(10));

// Runs xdotool with the given commands while the window system keeps dispatching, then lets
// what they caused arrive; false when it failed or did not end within 10 s. Window thread.
bool XDoTool(std::vector<std::string> args);

} // namespace testsupport
