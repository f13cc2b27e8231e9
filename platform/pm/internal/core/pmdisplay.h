// Whether Qt will find a display, asked before QApplication exists: Qt aborts the process when
// it cannot open one, and WinInitialize must fail instead. Internal to platform/pm.
#pragma once

#include <string>

namespace pm {

// Holds the test connection to the X server until Qt has its own: an X server resets when its
// last client leaves, and a connection made during the reset fails.
class DisplayProbe {
public:
    DisplayProbe();
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    // True when a platform Qt can start on was found: Wayland with its plugin and a
    // compositor, an X server that answers on the display's local socket, or another platform.
    bool available() const { return m_available; }
    // The platforms for Qt to try, in order ("wayland;xcb", "xcb", "offscreen").
    const std::string& platforms() const { return m_platforms; }
    // A line for standard error when Wayland was asked for but cannot be used, else empty.
    const std::string& notice() const { return m_notice; }

private:
    bool m_available = false;
    std::string m_platforms;
    std::string m_notice;
    int m_fd = -1;
};

} // namespace pm
