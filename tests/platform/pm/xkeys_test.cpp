// Keys typed on a real X server (Xvfb, xdotool): what X really sends, auto-repeat and modifier
// order included, reaches the client as the right WM_CHAR and commands.
#include "frame_fixture.h"

#include "support/wait.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace testsupport;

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

class RealKeys : public FrameFixture {
protected:
    void SetUp() override
    {
        // Xvfb picks a free display itself and writes its number to the pipe, so that tests
        // running side by side never share a server.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server = Spawn({ "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                           "1024x768x24", "-nolisten", "tcp" },
            true);
        close(fds[1]);
        ASSERT_GT(server, 0) << "Xvfb could not be started";
        std::string number;
        pollfd pfd { fds[0], POLLIN, 0 };
        char c;
        while (poll(&pfd, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
        display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // This X session has no desktop bus; without this Qt's xcb plugin goes looking for one.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        FrameFixture::SetUp();
        ShowFrame();
        log.clear();
    }

    void TearDown() override
    {
        FrameFixture::TearDown();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (server > 0) {
            kill(server, SIGTERM);
            int status = 0;
            waitpid(server, &status, 0);
        }
    }

    // Runs xdotool with the given commands while the message loop keeps going.
    void XDoTool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        const pid_t pid = Spawn(args);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_TRUE(PumpUntil([&] { return Reaped(pid, &status); }, std::chrono::seconds(10)));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        PumpFor(std::chrono::milliseconds(50));
    }

    std::string display;
    pid_t server = -1;
};

TEST_F(RealKeys, TypedTextAndAcceleratorKeys)
{
    XDoTool({ "type", "--delay", "20", "aB" });
    XDoTool({ "key", "F1" });
    std::vector<std::pair<USHORT, USHORT>> downs; // (flags without scan code, character)
    for (const auto& m : log.only(WM_CHAR))
        if (!(SHORT1FROMMP(m.mp1) & KC_KEYUP) && (SHORT1FROMMP(m.mp1) & KC_CHAR))
            downs.emplace_back(SHORT1FROMMP(m.mp1) & (KC_CHAR | KC_SHIFT), SHORT1FROMMP(m.mp2));
    EXPECT_EQ(downs,
        (std::vector<std::pair<USHORT, USHORT>> { { KC_CHAR, 'a' }, { KC_CHAR | KC_SHIFT, 'B' } }));
    auto commands = log.only(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].mp1, MPFROMSHORT(kCmdHelp));
}

TEST_F(RealKeys, HeldKeyRepeatsWithOneReleaseAndShiftLetGoFirstKeepsTheCharacter)
{
    // Held for longer than X's auto-repeat delay.
    XDoTool({ "keydown", "x", "sleep", "1", "keyup", "x" });
    // Shift released before the letter: X then reports the release as a lower-case key.
    XDoTool({ "keydown", "shift", "keydown", "q", "keyup", "shift", "keyup", "q" });

    int presses = 0, repeats = 0, releases = 0;
    USHORT qRelease = 0;
    for (const auto& m : log.only(WM_CHAR)) {
        const USHORT fs = SHORT1FROMMP(m.mp1);
        const USHORT ch = SHORT1FROMMP(m.mp2);
        if (ch == 'x') {
            if (fs & KC_KEYUP)
                ++releases;
            else if (fs & KC_PREVDOWN)
                ++repeats;
            else
                ++presses;
        }
        if ((fs & KC_KEYUP) && (ch == 'q' || ch == 'Q'))
            qRelease = ch;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_GT(repeats, 0) << "X auto-repeat arrives as more presses";
    EXPECT_EQ(releases, 1) << "the releases X puts between repeats are dropped";
    EXPECT_EQ(qRelease, 'Q') << "a release carries the character of its press";
}

} // namespace
