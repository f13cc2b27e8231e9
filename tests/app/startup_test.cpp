#include "app/pelmar.h"

#include "platform/pm/pmtest.h"
#include "platform/pm/pmwin.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the program in-process with argv[0] inside a fresh directory, so that whatever it keeps
// beside itself stays there. The idle hook looks at the program once start-up has reached the
// message loop, then closes the frame as the user would.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = tmp.path();
        program = (dir / "pelmar").string();
        // A device that no machine has: the link fails at once and never touches a real port.
        std::ofstream(dir / "Pelmar.ini") << "[Pelmar]\nDevice = \"ttyNoSuchPort\"\n";
    }

    int Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        return RunPelmar(int(args.size()), argv.data());
    }

    // Installs the hooks; they live in the window system started by RunPelmar, so they are
    // set from inside it on its first message box or first idle moment.
    void Watch()
    {
        PmSetMessageBoxHook([this](HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
            const HWND hwndFrame = PmQueryMainFrame();
            boxes.push_back({ pszText, hwndFrame != 0 && WinIsWindowVisible(hwndFrame) });
            return MBID_OK;
        });
        PmSetIdleHook([this] {
            if (fClosed)
                return;
            fClosed = true;
            frame = PmQueryMainFrame();
            char szTitle[100] = "";
            WinQueryWindowText(frame, sizeof szTitle, szTitle);
            title = szTitle;
            fVisible = WinIsWindowVisible(frame);
            fVertBar = WinWindowFromID(frame, FID_VERTSCROLL) != 0;
            fHorzBar = WinWindowFromID(frame, FID_HORZSCROLL) != 0;
            WinPostMsg(frame, WM_CLOSE, 0, 0);
        });
    }

    struct Box {
        std::string text;
        bool fFrameVisible;
    };

    testsupport::TempDir tmp { "pelmar-startup" };
    fs::path dir;
    std::string program;
    std::vector<Box> boxes;
    bool fClosed = false;
    HWND frame = 0;
    std::string title;
    bool fVisible = false, fVertBar = false, fHorzBar = false;
};

TEST_F(Startup, ShowsTheTitledFrameWithBothScrollBarsAndEndsWithZeroWhenClosed)
{
    Watch();
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(fClosed);
    EXPECT_EQ(title, "Pelmar version 0.8 by Marlowin");
    EXPECT_TRUE(fVisible);
    EXPECT_TRUE(fVertBar);
    EXPECT_TRUE(fHorzBar);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Couldn't open 'ttyNoSuchPort'");
    EXPECT_TRUE(boxes[0].fFrameVisible) << "the link starts after the frame is shown";
}

TEST_F(Startup, UsageIsShownBeforeTheFrameIsVisibleAndStartUpGoesOn)
{
    Watch();
    EXPECT_EQ(Run({ "abc" }), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.front().text.starts_with("Command syntax:"));
    EXPECT_FALSE(boxes.front().fFrameVisible);
    EXPECT_TRUE(fClosed);
}

} // namespace
