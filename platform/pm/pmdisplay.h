// Whether Qt will find a display, asked before QApplication exists: Qt aborts the process when
// it cannot open one, and WinInitialize must fail instead. Internal to platform/pm.
#pragma once

namespace pm {

// Holds the test connection to the X server until Qt has its own: an X server resets when its
// last client leaves, and a connection made during the reset fails.
class DisplayProbe {
public:
    DisplayProbe();
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    // True when the platform Qt is going to use can start: a non-X platform, or an X server
    // that answers on the display's local socket.
    bool available() const { return m_available; }

private:
    bool m_available = false;
    int m_fd = -1;
};

} // namespace pm
