// The built program on a real X server that goes away under it: Qt then ends the process with
// exit(1), past the program's own shutdown, and the port must still be left free for others.
#include "seams/dostest.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/wait.h"
#include "support/xserver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::ExclusiveFlag;

namespace fs = std::filesystem;

TEST(XServerGone, TheProgramEndsAndLeavesThePortFree)
{
    testsupport::TempDir tmp { "pelmar-xgone" };
    testsupport::PtyPair pty;
    const fs::path program = tmp.path() / "pelmar";
    fs::copy_file(PELMAR_BINARY_DIR "/pelmar", program);
    // Extended buffering off: a pty has none, and the message about it would stop the start.
    testsupport::WriteFile(tmp.path() / "Pelmar.ini",
        "[Pelmar]\nDevice = " + pty.slavePath()
            + "\nDcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 "
              "00\n");
    const std::string lock = "/run/lock/" + DosTestLockFileName(pty.slavePath().c_str());

    testsupport::XServer server(testsupport::XServer::For::ChildProgramsOnly);
    ASSERT_TRUE(server.running()) << server.why();
    const pid_t pid = testsupport::Spawn({ program.string() },
        { "DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb",
            "DBUS_SESSION_BUS_ADDRESS=disabled:",
            // What Qt leaves allocated when it ends the process is no leak of the program's.
            "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0" });
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return ExclusiveFlag(pty.slavePath()) == 1 && fs::exists(lock); }, 20s))
        << "the program never held the port";

    server.kill();
    int status = 0;
    ASSERT_TRUE(testsupport::WaitForExit(pid, &status, 10s)) << "the program outlived its display";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "Qt ends it with exit(1)";
    EXPECT_EQ(ExclusiveFlag(pty.slavePath()), 0) << "the port keeps the exclusive flag";
    EXPECT_FALSE(fs::exists(lock)) << "the lock file stays";
}
