// A save killed at any moment, as a crash or SIGKILL would end it, leaves the profile either as
// it was or as the save was writing it, whole: never a mix and never empty.
#include "profile/profile.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int KILLS = 200;

// The record with the settings of one of two versions; the window system is not needed, as a
// save reports nothing when it succeeds.
struct Version {
    Version(const std::string& program, PCSZ pszDevice, ULONG ulLines)
    {
        app.pszProgram = program.c_str();
        app.pszAppName = "Pelmar";
        app.pszDevice = CopyString(pszDevice);
        app.pszInitString = CopyString("XZzA1");
        app.pszFont = CopyString("10.System Monospaced");
        app.LineSpeed = { 19200, 0 };
        app.LineControl = { 8, 0, 2, 0 };
        app.DcbParameters = { 1, 0, 1, 8, 16 };
        app.PresentationParameters = { 1, 0, ulLines, 100 };
    }
    ~Version()
    {
        FreeString(app.pszDevice);
        FreeString(app.pszInitString);
        FreeString(app.pszHistory);
        FreeString(app.pszWindow);
        FreeString(app.pszFont);
    }
    AppData app {};
};

int TemporaryFiles(const fs::path& dir)
{
    int c = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "Pelmar.ini")
            ++c;
    return c;
}

} // namespace

TEST(SaveProfileKilled, LeavesTheOldOrTheNewFileWhole)
{
    testsupport::TempDir tmp { "pelmar-crash" };
    const std::string program = (tmp.path() / "pelmar").string();
    const fs::path file = tmp.path() / "Pelmar.ini";
    // The versions differ in length, so that a mix of the two or a cut file cannot pass.
    Version oldVersion(program, "COM1", 500);
    Version newVersion(program, ("/dev/serial/by-id/" + std::string(200, 'u')).c_str(), 9999);

    ASSERT_EQ(SaveProfile(&newVersion.app), 0u);
    const std::string newText = testsupport::ReadFile(file);
    const auto start = Clock::now();
    constexpr int SAVES = 20;
    for (int i = 0; i < SAVES; ++i)
        ASSERT_EQ(SaveProfile(i % 2 ? &oldVersion.app : &newVersion.app), 0u);
    const auto saveTime = (Clock::now() - start) / SAVES;
    const std::string oldText = testsupport::ReadFile(file);
    ASSERT_NE(oldText, newText);

    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    // From before the first save began to a few saves into the loop.
    const auto cusMax = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 4).count();
    std::uniform_int_distribution<long> delay(0, std::max<long>(cusMax, 100));
    int cOld = 0, cNew = 0, cTempLeft = 0;
    for (int iKill = 0; iKill < KILLS; ++iKill) {
        testsupport::WriteFile(file, oldText);
        for (const auto& entry : fs::directory_iterator(tmp.path()))
            if (entry.path() != file)
                fs::remove(entry.path());
        int afd[2];
        ASSERT_EQ(pipe(afd), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(afd[0]);
            ssize_t cb = write(afd[1], "r", 1);
            (void)cb;
            for (int i = 0;; ++i)
                SaveProfile(i % 2 ? &oldVersion.app : &newVersion.app);
        }
        close(afd[1]);
        pollfd pfd { afd[0], POLLIN, 0 };
        ASSERT_EQ(poll(&pfd, 1, 5000), 1) << "the child did not start";
        close(afd[0]);
        // The random moment of the kill is the point of the test, not a wait for something.
        usleep(useconds_t(delay(random)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string text = testsupport::ReadFile(file);
        if (text == oldText) {
            ++cOld;
        } else if (text == newText) {
            ++cNew;
        } else {
            ADD_FAILURE() << "kill " << iKill << " (seed " << seed << ") left " << text.size()
                          << " bytes:\n"
                          << text;
            break;
        }
        cTempLeft += TemporaryFiles(tmp.path()) > 0;
    }
    std::cout << KILLS << " kills within " << cusMax << " us of the start (a save takes "
              << std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count()
              << " us): old file " << cOld << ", new file " << cNew
              << ", killed between the temporary file and the rename " << cTempLeft << " (seed "
              << seed << ")\n";
    EXPECT_EQ(cOld + cNew, KILLS);
}
