// The platform the window system starts on: Wayland when Qt's plugin and a compositor are
// there, X11 instead (said once on standard error) when not, and a failed start (exit status 1)
// where Qt would abort.
#include "platform/pm/internal/core/pmplatform.h"
#include "platform/pm/pmwin.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

using namespace std::chrono_literals;

namespace {

// Checks how a display platform is picked, at three depths. The table test gives
// pm::ChoosePlatform made-up facts and compares the whole answer: whether a start is possible, the
// platform list and the notice. The second test starts the window system in this process with a
// real X server and a Wayland name nobody serves, and the third runs the built program as a child
// with no display at all. The last two read what reached standard error, since the user must be
// told there exactly once.
struct Case {
    const char* name;
    const char* qpa;
    const char* session;
    bool waylandDisplay, plugin, compositor, x;
    bool available;
    const char* platforms;
    const char* notice; // a part of it; "" for none
};

TEST(PlatformChoice, WaylandOnlyWhenItCanStartAndX11InsteadOtherwise)
{
    // Each row gives the three settings, then what the probes answer, then the expected choice. In
    // "plugin missing" a Wayland display is named and a compositor answers, but plugin is false
    // and x is true, so the list shrinks from "wayland;xcb" to "xcb" and the notice must say so.
    // Without X the same row yields an empty list and available is false.
    const Case cases[] = {
        { "X11 session", "", "x11", false, true, true, true, true, "xcb", "" },
        { "Wayland session", "", "wayland", true, true, true, true, true, "wayland;xcb", "" },
        { "Wayland display without a session type", "", "", true, true, true, false, true,
            "wayland;xcb", "" },
        { "plugin missing", "", "wayland", true, false, true, true, true, "xcb",
            "qt6-wayland); using X11" },
        { "plugin missing, no X", "", "wayland", true, false, true, false, false, "",
            "and no X display answers" },
        { "no compositor", "", "wayland", true, true, false, true, true, "xcb",
            "no Wayland compositor answers; using X11" },
        { "asked for Wayland alone, plugin missing", "wayland", "", true, false, true, true, true,
            "xcb", "using X11" },
        { "asked for Wayland alone, no X", "wayland", "", true, false, true, false, false, "",
            "qt6-wayland), and no X display" },
        { "a list with X11 after Wayland", "wayland-egl;xcb:nograb", "", true, false, true, true,
            true, "xcb:nograb", "using X11" },
        { "asked for X11", "xcb", "wayland", true, false, false, true, true, "xcb", "" },
        { "asked for X11, no server", "xcb", "", false, true, true, false, false, "", "" },
        { "offscreen", "offscreen", "wayland", true, false, false, false, true, "offscreen", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pm::PlatformFacts facts;
        facts.qpaPlatform = c.qpa;
        facts.sessionType = c.session;
        facts.waylandDisplay = c.waylandDisplay;
        // The plugin, compositor and X server facts are callbacks rather than values. They capture
        // the row by reference, which is sound because facts is gone before the loop moves on.
        facts.waylandPlugin = [&] { return c.plugin; };
        facts.waylandCompositor = [&] { return c.compositor; };
        facts.xServer = [&] { return c.x; };
        const pm::PlatformChoice choice = pm::ChoosePlatform(facts);
        EXPECT_EQ(choice.available, c.available);
        EXPECT_EQ(choice.platforms, c.platforms);
        // An empty expectation needs its own branch: find("") matches at 0 in any string, so a
        // notice nobody expected would pass the search.
        if (*c.notice)
            EXPECT_NE(choice.notice.find(c.notice), std::string::npos) << choice.notice;
        else
            EXPECT_EQ(choice.notice, "");
    }
}

// Changes environment variables for one scope: each change first records the old state, and the
// destructor puts it back, even when a failed ASSERT leaves the test early. The test below changes
// each name once, so each name has one entry, holding its value from before.
class Environment {
public:
    void set(const char* name, const std::string& value)
    {
        // Must come before setenv, or the value recorded would be the new one.
        remember(name);
        setenv(name, value.c_str(), 1);
    }
    void unset(const char* name)
    {
        remember(name);
        unsetenv(name);
    }
    ~Environment()
    {
        for (const auto& [name, value, was] : m_saved)
            was ? setenv(name.c_str(), value.c_str(), 1) : unsetenv(name.c_str());
    }

private:
    void remember(const char* name)
    {
        const char* value = std::getenv(name);
        // The text is copied into a string because a later setenv may invalidate the pointer
        // getenv returned. The flag tells a variable that was unset from one that was set but
        // empty.
        m_saved.push_back({ name, value ? value : "", value != nullptr });
    }
    struct Saved {
        std::string name, value;
        bool was;
    };
    std::vector<Saved> m_saved;
};

// Counts the places where part begins, overlaps included, since the search resumes one character
// on: "aa" occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Wayland asked for, but nothing answers on its socket (and, where qt6-wayland is missing, no
// plugin either): the window system comes up on the X server and says so once.
TEST(PlatformChoice, WaylandThatCannotStartFallsBackToX11)
{
    testsupport::XServer server(testsupport::XServer::For::ChildProgramsOnly);
    ASSERT_TRUE(server.running()) << server.why();
    // A new directory as XDG_RUNTIME_DIR holds no socket called wayland-none, so no compositor can
    // answer, whatever the desktop running the tests offers.
    testsupport::TempDir runtime { "pelmar-wayland" };
    Environment env;
    env.set("QT_QPA_PLATFORM", "wayland");
    env.set("XDG_SESSION_TYPE", "wayland");
    env.set("WAYLAND_DISPLAY", "wayland-none");
    env.set("XDG_RUNTIME_DIR", runtime.path().string());
    env.set("DISPLAY", server.display());
    env.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Capturing starts just before WinInitialize and ends before the first assertion, so err holds
    // what the start wrote and can be shown with each failure.
    testing::internal::CaptureStderr();
    const HAB hab = WinInitialize(0);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(hab, 0u) << err;
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    EXPECT_EQ(Count(err, "using X11"), 1u) << err;
    EXPECT_EQ(Count(err, "\n"), 1u) << "one line, and none of Qt's own:\n" << err;
    WinTerminate(hab);
}

// The program itself: with neither a Wayland compositor nor an X display it ends with status 1,
// as the manual page says, instead of Qt's abort.
TEST(PlatformChoice, TheProgramEndsWithStatusOneWhereQtWouldAbort)
{
    testsupport::TempDir tmp { "pelmar-nodisplay" };
    const std::string errFile = (tmp.path() / "stderr").string();
    // An explicit request for Wayland and an empty setting, where the session variables point to
    // Wayland, must end alike.
    for (const char* qpa : { "wayland", "" }) {
        SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + qpa);
        // The shell keeps one setting of a name, not necessarily the first: env sets it after.
        const pid_t pid = testsupport::Spawn(
            { "sh", "-c", "exec env \"$2\" \"$0\" 2>\"$1\"", PELMAR_BINARY_DIR "/pelmar", errFile,
                std::string("QT_QPA_PLATFORM=") + qpa },
            { "XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-none",
                "XDG_RUNTIME_DIR=" + tmp.path().string(), "DISPLAY=", "HOME=" + tmp.path().string(),
                "XDG_CONFIG_HOME=" + tmp.path().string(), "DBUS_SESSION_BUS_ADDRESS=disabled:" });
        // In the shell command $0 is the program, $1 the error file and $2 the setting for env. As
        // exec and env each replace the process instead of adding one, pid is the program's own,
        // and the status and the kill below concern it directly.
        ASSERT_GT(pid, 0);
        int status = 0;
        // Still running after 20 seconds means it came up. It is killed and reaped before FAIL
        // returns, so no child outlives the test.
        if (!testsupport::WaitForExit(pid, &status, 20s)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the program started without a display";
        }
        const std::string err = testsupport::ReadFile(errFile);
        // WEXITSTATUS means something only after a normal exit. An abort ends by signal, so
        // WIFEXITED is false and the check fails.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n"
                                                                   << err;
        EXPECT_EQ(Count(err, "and no X display answers"), 1u) << err;
    }
}

} // namespace
