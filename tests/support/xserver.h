// A private X server for tests that must type real keys: Xvfb on a display of its own, with Qt
// pointed at it while it runs, and xdotool to type into it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class XServer {
public:
    // Starts Xvfb on a free display and points Qt at it (QT_QPA_PLATFORM=xcb, DISPLAY); fails
    // the test when no server comes up. Create it before the window system starts.
    XServer();
    // Stops the server and points Qt back at the offscreen platform. Destroy it after the
    // window system has ended.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return m_pid > 0 && !m_display.empty(); }

private:
    int m_pid = -1;
    std::string m_display;
};

// Runs xdotool with the given commands while the window system keeps dispatching; false when
// it did not end within 10 s or failed. Window thread.
bool XDoTool(std::vector<std::string> args);

} // namespace testsupport
