// Keys typed on a real X server (Xvfb, xdotool): what X really sends, auto-repeat and modifier
// order included, reaches the client as the right WM_CHAR and commands.
#include "frame_fixture.h"

#include "support/xserver.h"

#include <QApplication>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

class RealKeys : public FrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.why();
        FrameFixture::SetUp();
        ShowFrame();
        log.clear();
    }

    // Runs xdotool with the given commands while the message loop keeps going.
    void XDoTool(std::vector<std::string> args)
    {
        ASSERT_TRUE(testsupport::XDoTool(std::move(args)));
    }

    XServer server;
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
