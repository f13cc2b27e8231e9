/*
 * Decides which Qt platforms to start on by walking the wanted entries in order and passing over
 * those at the front that cannot work. ChoosePlatform touches the system only through the probes
 * in the facts it is given, and calls one only when an entry needs it. Wayland entries need the
 * plugin and then a compositor, xcb needs the X server, and other entries are accepted untested.
 * WaylandPluginInstalled searches plugin folders on disk.
 */
#include "platform/pm/internal/core/pmplatform.h"

#include <QLibraryInfo>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace pm {

namespace {

std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    while (!text.empty()) {
        const size_t at = text.find(separator);
        // A separator at the front means an empty part, which is skipped: "a;;b" gives "a" and
        // "b".
        if (at != 0)
            parts.emplace_back(text.substr(0, at));
        // Must come before remove_prefix: npos + 1 wraps to 0, so nothing would be removed and the
        // loop would never end.
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

// "xcb:nograb" names the plugin "xcb" with an argument.
std::string_view PluginOf(std::string_view entry)
{
    return entry.substr(0, entry.find(':'));
}

bool IsWayland(std::string_view entry)
{
    // A prefix test, so that variants such as "wayland-egl" count as Wayland too.
    return PluginOf(entry).starts_with("wayland");
}

// The order Qt itself tries when QT_QPA_PLATFORM is not set.
std::vector<std::string> QtDefaultOrder(const PlatformFacts& facts)
{
    std::vector<std::string> order;
    if (facts.waylandDisplay || facts.sessionType == "wayland")
        order.emplace_back("wayland");
    order.emplace_back("xcb");
    return order;
}

bool HasPluginFile(const std::filesystem::path& dir)
{
    std::error_code ec;
    // With the error code, a missing or unreadable folder ends the loop instead of throwing, and
    // counts as holding no plugin.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("libqwayland") && name.ends_with(".so"))
            return true;
    }
    return false;
}

} // namespace

PlatformChoice ChoosePlatform(const PlatformFacts& facts)
{
    std::vector<std::string> order
        = facts.qpaPlatform.empty() ? QtDefaultOrder(facts) : Split(facts.qpaPlatform, ';');
    // Doubles as the mark that a Wayland entry was passed over; a refused xcb entry leaves it
    // empty, and so the notice too.
    std::string waylandFault;
    bool hasX = false;
    for (const std::string& entry : order)
        hasX = hasX || PluginOf(entry) == "xcb";

    PlatformChoice choice;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string& entry = order[i];
        if (IsWayland(entry)) {
            if (!facts.waylandPlugin()) {
                waylandFault = "Qt's Wayland platform plugin is not installed (Debian package "
                               "qt6-wayland)";
                continue;
            }
            if (!facts.waylandCompositor()) {
                waylandFault = "no Wayland compositor answers";
                continue;
            }
        } else if (PluginOf(entry) == "xcb" && !facts.xServer()) {
            continue;
        }
        choice.available = true;
        // Later entries go along unprobed, as Qt's own fallbacks: "wayland;xcb" stays whole when
        // Wayland works and becomes "xcb" when only X does.
        for (size_t j = i; j < order.size(); ++j)
            choice.platforms += (j > i ? ";" : "") + order[j];
        break;
    }
    // Wayland asked for alone: X11 is still the better start than none.
    if (!choice.available && !waylandFault.empty() && !hasX && facts.xServer()) {
        // Only for a list without xcb; otherwise the loop has already asked the X server.
        choice.available = true;
        choice.platforms = "xcb";
    }
    if (!waylandFault.empty()) {
        choice.notice = choice.available && PluginOf(choice.platforms) == "xcb"
            ? waylandFault + "; using X11"
            : waylandFault + ", and no X display answers";
    }
    return choice;
}

bool WaylandPluginInstalled()
{
    // Where Qt looks for its platform plugins, in its own order.
    std::vector<std::filesystem::path> dirs;
    // NOLINTBEGIN(concurrency-mt-unsafe): nothing changes the environment
    if (const char* dir = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); dir && *dir)
        dirs.emplace_back(dir);
    // Unlike the variable above, this one holds a colon-separated list of plugin roots, so
    // "platforms" is appended to each.
    if (const char* paths = std::getenv("QT_PLUGIN_PATH"))
        for (const std::string& dir : Split(paths, ':'))
            dirs.emplace_back(std::filesystem::path(dir) / "platforms");
    // NOLINTEND(concurrency-mt-unsafe)
    dirs.emplace_back(
        std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString())
        / "platforms");
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        dirs.emplace_back(exe.parent_path() / "platforms");
    for (const auto& dir : dirs)
        if (HasPluginFile(dir))
            return true;
    return false;
}

} // namespace pm
