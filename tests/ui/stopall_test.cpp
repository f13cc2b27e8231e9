// The emergency stop on a real pseudo-terminal: Pause and "Stop All (power off)" send "." as a
// line of its own beside a half-typed line, and what a paste has not typed yet is dropped.
#include "client_fixture.h"

#include "ui/commands.h"
#include "ui/paste.h"

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

class StopAll : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        Open();
    }
};

TEST_F(StopAll, PauseAndTheMenuRowSendPowerOffBesideAHalfTypedLine)
{
    struct Case {
        const char* name;
        bool fMenu; // the context menu's row, else the Pause key
        USHORT fs; // the key's modifiers
        ULONG fLfAfterCr;
        std::string halfTyped;
        std::string wire;
    };
    const Case cases[] = {
        { "Pause", false, 0, 0, "", ".\r" },
        { "Pause with LF after CR", false, 0, 1, "", ".\r\n" },
        { "Pause beside a half-typed line", false, 0, 0, "LOK 3, 64", ".\r" },
        { "Ctrl+Pause", false, KC_CTRL, 0, "", ".\r" },
        { "Shift+Pause", false, KC_SHIFT, 1, "L", ".\r\n" },
        { "a held Pause stops once", false, KC_PREVDOWN, 0, "L", "" },
        { "the menu row", true, 0, 0, "", ".\r" },
        { "the menu row beside a half-typed line with LF", true, 0, 1, "LOK 3", ".\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog(hwndView);
        Pump();
        ClearCommandLine();
        app->PresentationParameters.fLfAfterCr = c.fLfAfterCr;
        Type(c.halfTyped);
        if (c.fMenu) {
            WinPostMsg(
                hwndView, WM_COMMAND, MPFROMSHORT(IDM_STOPALL), MPFROM2SHORT(CMDSRC_MENU, 0));
            Pump();
        } else {
            Key(KC_VIRTUALKEY | c.fs, 0, VK_PAUSE);
        }
        EXPECT_EQ(Wire(), c.wire);
        EXPECT_EQ(CommandLine(), c.halfTyped) << "the half-typed line waits whole";
        // The log shows it like a typed line; the half-typed line is shown again below.
        if (!c.wire.empty()) {
            EXPECT_EQ(Row(0), c.halfTyped + ".");
            EXPECT_EQ(Row(1), c.halfTyped);
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StopAll, WhatAPasteHasNotTypedYetIsDropped)
{
    PasteUtf8(app.get(), "LOK 1, 64\rLOK 2, 64\rLOK 3, 64\r");
    Key(KC_VIRTUALKEY, 0, VK_PAUSE);
    testsupport::PumpUntil([] { return !Pasting(); }, 1s);
    // The paste's first slice was queued ahead of the key; nothing of it follows the stop.
    EXPECT_EQ(Wire(), "LOK 1, 64\r.\r");
    EXPECT_FALSE(Pasting());
}

} // namespace
