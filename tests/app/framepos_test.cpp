#include "platform/pm/pmwin.h"
#include "support/program_run.h"
#include "support/tempdir.h"
#include "view/scrolldata.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Whole runs of the program against one profile in a fresh directory; the device does not
// exist, so the link fails at once and touches no port.
class FramePos : public ::testing::Test {
protected:
    void WriteProfile(const std::string& extra)
    {
        std::ofstream(Profile()) << "[Pelmar]\nDevice = \"ttyNoSuchPort\"\n" << extra;
    }

    std::string ReadProfile() const
    {
        std::ifstream in(Profile(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path Profile() const { return tmp.path() / "Pelmar.ini"; }

    // One run; atLoop gets the main frame once start-up is done.
    int Run(std::function<void(HWND)> atLoop)
    {
        testsupport::ProgramRun program;
        program.atLoop = std::move(atLoop);
        return program.run((tmp.path() / "pelmar").string());
    }

    static SWP PosOf(HWND hwndFrame)
    {
        SWP swp {};
        EXPECT_TRUE(WinQueryWindowPos(hwndFrame, &swp));
        return swp;
    }

    testsupport::TempDir tmp { "pelmar-framepos" };
};

TEST_F(FramePos, PlaceAndSizeAreKeptAcrossARestart)
{
    WriteProfile("");
    ASSERT_EQ(Run([](HWND hwndFrame) {
        EXPECT_TRUE(WinSetWindowPos(hwndFrame, 0, 40, 30, 520, 410, SWP_SIZE | SWP_MOVE));
    }),
        0);
    EXPECT_NE(ReadProfile().find("Window"), std::string::npos) << ReadProfile();

    SWP swp {};
    ASSERT_EQ(Run([&](HWND hwndFrame) { swp = PosOf(hwndFrame); }), 0);
    EXPECT_EQ(swp.x, 40);
    EXPECT_EQ(swp.y, 30);
    EXPECT_EQ(swp.cx, 520);
    EXPECT_EQ(swp.cy, 410);
}

// A stored place that no screen shows now, or one that is damaged, gives the first size of a
// fresh start; the profile is not rewritten as the frame was not moved.
TEST_F(FramePos, APlaceOffEveryScreenOrDamagedIsNotUsed)
{
    for (const char* pszStored : { "9000 9000 520 410", "-3000 30 520 410", "40 30 0 410",
             "40 30 520", "40 30 520 410 x", "forty 30 520 410" }) {
        SCOPED_TRACE(pszStored);
        WriteProfile(std::string("Window = \"") + pszStored + "\"\n");
        const std::string before = ReadProfile();
        SWP swp {};
        LONG lVisibleRows = 0;
        ASSERT_EQ(Run([&](HWND hwndFrame) {
            swp = PosOf(hwndFrame);
            const auto* psd = static_cast<const ScrollData*>(
                WinQueryWindowPtr(WinWindowFromID(hwndFrame, FID_CLIENT), QWL_USER));
            lVisibleRows = psd ? psd->lVisibleRows : 0;
        }),
            0);
        EXPECT_NE(swp.cx, 520);
        EXPECT_EQ(lVisibleRows, 25) << "the first size of a fresh start";
        EXPECT_EQ(ReadProfile(), before);
    }
}

TEST_F(FramePos, AProfileWithoutTheKeyStaysByteIdenticalAfterARunWithoutMoves)
{
    WriteProfile("");
    const std::string before = ReadProfile();
    ASSERT_EQ(Run([](HWND) {}), 0);
    EXPECT_EQ(ReadProfile(), before);
}

} // namespace
