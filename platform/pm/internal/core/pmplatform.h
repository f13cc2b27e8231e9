// Which Qt platform the window system starts on, chosen before QApplication exists: Qt aborts
// the process when the one it picks cannot start (a Wayland session without Qt's Wayland
// plugin, or with no compositor behind WAYLAND_DISPLAY), and falls back only with a warning of
// its own. Internal to platform/pm.
#pragma once

#include <functional>
#include <string>

namespace pm {

// What the choice depends on, gathered by PlatformFacts::FromSystem; tests fill in their own.
struct PlatformFacts {
    std::string qpaPlatform; // QT_QPA_PLATFORM
    std::string sessionType; // XDG_SESSION_TYPE
    bool waylandDisplay = false; // WAYLAND_DISPLAY is set
    std::function<bool()> waylandPlugin; // Qt's Wayland platform plugin is installed
    std::function<bool()> waylandCompositor; // a compositor answers on the Wayland socket
    std::function<bool()> xServer; // the X display answers (or is remote)

    static PlatformFacts FromSystem(std::function<bool()> xServer);
};

struct PlatformChoice {
    bool available = false;
    // The list of platforms to hand to Qt ("wayland;xcb"), from the usable one on.
    std::string platforms;
    // One line for standard error when Wayland was asked for and X11 is used instead.
    std::string notice;
};

PlatformChoice ChoosePlatform(const PlatformFacts& facts);

// Whether one of Qt's plugin folders holds a Wayland platform plugin.
bool WaylandPluginInstalled();

} // namespace pm
