// Command keys and the stop pressed on a real X server: the keys reach the view, no menu or
// shortcut takes them first, and each sends its line once.
#include "xview_fixture.h"

#include "ui/cmdkeys.h"
#include "ui/resources.h"

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

class CommandKeysOnX : public XViewFixture {
protected:
    void SetUp() override
    {
        XViewFixture::SetUp();
        for (int i = 0; i < COMMAND_KEYS; ++i)
            TakeCommandKeyLine(i, DefaultCommandKeyLine(i));
        RegisterResources();
        Open();
    }
};

TEST_F(CommandKeysOnX, EachKeySendsItsLineAndPauseStops)
{
    struct Case {
        const char* key;
        std::string wire;
    };
    const Case cases[] = {
        { "F5", "Y\r" },
        { "F6", "!\r" },
        { "F7", ".\r" },
        { "F8", "Halt\r" },
        { "F9", "" },
        { "F10", "" },
        { "F11", "" },
        { "F12", "" },
        { "ctrl+F5", "" },
        { "Pause", ".\r" },
        { "shift+Pause", ".\r" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The letter after the key shows that the key has been handled.
        ASSERT_TRUE(testsupport::XDoTool({ "key", c.key, "x" }));
        EXPECT_TRUE(testsupport::PumpUntil([] { return std::string(CommandLine()) == "x"; }, 10s))
            << CommandLine();
        EXPECT_EQ(Wire(), c.wire);
        Key(KC_CHAR, 0x08);
    }
    EXPECT_TRUE(boxes.empty());
}

} // namespace
