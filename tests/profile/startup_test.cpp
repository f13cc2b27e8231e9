/*
 * Runs the program's start with chosen arguments and checks the exit code, the message boxes and
 * what became of the profile. A test writes a profile, runs the program through the recorder and
 * reads the file back. Both its text and its inode are compared, since a rewrite can leave the
 * same text.
 */
#include "support/program_run.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The program runs with argv[0] inside a fresh directory, so that its profile lies there.
class ProfileAtStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tmp.path();
        program = (dir / "pelmar").string();
        file = (dir / "Pelmar.ini").string();
    }

    int Run(std::vector<std::string> args)
    {
        // Drops what an earlier run recorded, so boxes and flags belong to this run alone.
        run = {};
        return run.run(program, std::move(args));
    }
    // True if the frame window was already visible while a box was up; a start that fails must not
    // get that far.
    bool FrameShownAtABox() const
    {
        for (const auto& box : run.boxes)
            if (box.fFrameVisible)
                return true;
        return false;
    }

    void Write(const std::string& text) const { testsupport::WriteFile(file, text); }
    std::string Read() const { return testsupport::ReadFile(file); }
    // A save renames a new file over the old one, which gives the name another inode. An unchanged
    // number therefore means that nothing was saved. A missing file gives 0.
    ino_t Inode() const
    {
        struct stat st = {};
        return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    testsupport::TempDir tmp { "pelmar-start" };
    fs::path dir;
    std::string program;
    std::string file;
    testsupport::ProgramRun run;
};

// 300 lines of 80 characters, echo on, and a device that no machine has, so that the start of
// the link fails at once and never touches a real port.
const std::string PROFILE = "# mine\n"
                            "[Pelmar]\n"
                            "Device = \"ttyNoSuchPort\"\n"
                            "PresentationParameters = hex 01 00 00 00 00 00 00 00 2C 01 00 00 50 "
                            "00 00 00\n";

TEST_F(ProfileAtStartup, AProfileThatCannotBeOpenedEndsTheStartWithExitCode1)
{
    // A parent that is a regular file stops root too.
    std::ofstream(dir / "file") << "x";
    // Only the program's name moves; "file" still points to the usual place, so the expected texts
    // spell out the path.
    program = (dir / "file" / "pelmar").string();
    // Two boxes appear: the report of the load itself, then the explanation with its return code
    // 2. The process ends with 1.
    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(run.texts(),
        (std::vector<std::string> {
            "Problem accessing Ini-file '" + (dir / "file" / "Pelmar.ini").string() + "'\n",
            "Problem with ini file, rc 2\nPelmar keeps its settings in '"
                + (dir / "file" / "Pelmar.ini").string()
                + "', which can be neither read nor created: the folder must exist and you must "
                  "be allowed to write in it" }));
    EXPECT_FALSE(FrameShownAtABox());
    EXPECT_FALSE(run.fReachedLoop) << "the program ended before its message loop";
}

TEST_F(ProfileAtStartup, AValidHeightRewritesTheProfile)
{
    Write(PROFILE);
    // The failed link brings up its one box but does not end the program, which still reaches its
    // loop and exits with 0.
    EXPECT_EQ(Run({ "200" }), 0);
    EXPECT_TRUE(run.fReachedLoop);
    EXPECT_EQ(run.texts(),
        std::vector<std::string> {
            "Couldn't open 'ttyNoSuchPort'\nNo such device: is the adapter plugged in?" });
    const std::string saved = Read();
    EXPECT_TRUE(saved.starts_with("# mine\n[Pelmar]\nDevice = \"ttyNoSuchPort\"\n")) << saved;
    // Only the third number changes, from 2C 01 (300) to C8 00 (200). The width, 50 (80), comes
    // from the file.
    EXPECT_NE(saved.find("\nPresentationParameters = hex 01 00 00 00 00 00 00 00 C8 00 00 00 50 "
                         "00 00 00\n"),
        std::string::npos)
        << "200 lines, the width of the profile: " << saved;
    // The profile had no Font line, so the save adds the default.
    EXPECT_NE(saved.find("\nFont = \"10.System Monospaced\"\n"), std::string::npos) << saved;
}

TEST_F(ProfileAtStartup, NoArgumentsOrARejectedOneWriteNothing)
{
    // In the last case 200 would be valid alone, but the rejected 1000 keeps it from being saved
    // too.
    for (const auto& args : { std::vector<std::string> {}, std::vector<std::string> { "99" },
             std::vector<std::string> { "200", "1000" } }) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args.back());
        Write(PROFILE);
        const ino_t inode = Inode();
        // A rejected argument does not stop the program either.
        EXPECT_EQ(Run(args), 0);
        EXPECT_TRUE(run.fReachedLoop);
        EXPECT_EQ(Read(), PROFILE);
        EXPECT_EQ(Inode(), inode) << "the file was not rewritten";
    }
}

} // namespace
