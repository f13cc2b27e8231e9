// The emergency stop on a real pseudo-terminal: Pause and "Stop All (power off)" send "." as a
// line of its own beside a half-typed line, and what a paste has not typed yet is dropped; on
// the wire the stop goes ahead of a paste, a command file and the keys typed during a break.
#include "client_fixture.h"

#include "support/wait.h"
#include "ui/commands.h"
#include "ui/paste.h"
#include "ui/sendfile.h"

#include <QTimer>

#include <fstream>
#include <functional>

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
    void TearDown() override
    {
        CancelPaste();
        StopSendingFile(app.get());
        ClientFixture::TearDown();
    }

    void PostKey(USHORT fs, UCHAR ch, USHORT vk = 0)
    {
        WinPostMsg(hwndView, WM_CHAR, CharMp1(fs), MPFROM2SHORT(ch, vk));
    }

    // What the station receives while the window runs for the time given.
    std::string WireWhilePumping(std::chrono::milliseconds ms)
    {
        std::string got;
        const auto tEnd = std::chrono::steady_clock::now() + ms;
        while (std::chrono::steady_clock::now() < tEnd) {
            testsupport::PumpFor(20ms);
            got += Wire(4096, 0ms);
        }
        return got + Wire(4096, 20ms);
    }

    bool LogHas(std::string_view text) const
    {
        for (ULONG r = 0; r < 200; ++r)
            if (Row(r).find(text) != std::string::npos)
                return true;
        return false;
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

// The order on the wire: the stop goes out at once ahead of what is still queued, and behind a
// running break it waits for the break's end and then goes first. Each case ends with a prompt
// and more than the time limit, so that whatever the stop should have ended would show.
TEST_F(StopAll, GoesOutAheadOfWhatIsQueuedAndFirstAfterARunningBreak)
{
    const std::string file = (dir.path() / "cmds.txt").string();
    std::ofstream(file) << "LOK 1, 64\nLOK 2, 64\nLOK 3, 64\n";
    const auto pause = [this] { Key(KC_VIRTUALKEY, 0, VK_PAUSE); };
    // Esc's break, and the keys given typed while it runs (its waits keep Qt's timers going).
    const auto breakWith = [this](std::string keys) {
        return [this, keys] {
            PostKey(KC_VIRTUALKEY, 0, VK_ESC);
            QTimer::singleShot(400ms, [this, keys] {
                for (char c : keys) {
                    if (c == 'P')
                        PostKey(KC_VIRTUALKEY, 0, VK_PAUSE);
                    else if (c == 'Q')
                        PostKey(KC_VIRTUALKEY | KC_PREVDOWN, 0, VK_PAUSE); // held down
                    else if (c == 'M')
                        WinPostMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_STOPALL),
                            MPFROM2SHORT(CMDSRC_MENU, 0));
                    else if (c == '7')
                        PostKey(KC_VIRTUALKEY, 0, VK_F7); // a command key: "."
                    else
                        PostKey(KC_CHAR, UCHAR(c));
                }
            });
            Pump();
        };
    };
    const auto nothing = [] {};
    struct Case {
        const char* name;
        std::function<void()> start; // what runs when the stop comes
        std::string before; // the wire before the stop
        std::function<void()> stop;
        std::string after; // the wire from the stop on
        std::string line; // the command line at the end
        std::string mark; // a row of the log, or none
    };
    const Case cases[] = {
        { "a paste waiting for its first line's prompt",
            [&] { PasteUtf8(app.get(), "LOK 1, 64\nLOK 2, 64\nLOK 3, 64\n"); }, "LOK 1, 64\r",
            pause, ".\r", "", "" },
        { "a command file waiting for its first line's prompt",
            [&] { ASSERT_TRUE(SendFileFrom(app.get(), file.c_str())); }, "LOK 1, 64\r", pause,
            ".\r", "", "[file stopped: 1 of 3 lines sent, 0 without answer]" },
        { "a half-typed line", [&] { Type("LOK 3, 64"); }, "", pause, ".\r", "LOK 3, 64", "" },
        { "the menu row beside a half-typed line and a paste",
            [&] {
                Type("LOK 3");
                PasteUtf8(app.get(), "LOK 1, 64\nLOK 2, 64\n");
            },
            "LOK 3LOK 1, 64\r",
            [&] {
                WinPostMsg(
                    hwndView, WM_COMMAND, MPFROMSHORT(IDM_STOPALL), MPFROM2SHORT(CMDSRC_MENU, 0));
                Pump();
            },
            ".\r", "", "" },
        { "a break with keys typed before and after the stop", nothing, "", breakWith("ABPC"),
            ".\r", "ABC", "" },
        { "a break with a line typed before the stop and one after it", nothing, "",
            breakWith("L 3\rAP!\rY"), ".\rA!\r", "Y",
            "[1 command typed during the break not sent: the stop went first]" },
        { "a break with a command key and the menu row", nothing, "", breakWith("7V\rM"), ".\r", "",
            "[2 commands typed during the break not sent: the stop went first]" },
        { "a break with a held Pause, which is no stop", nothing, "", breakWith("AQB"), "", "AB",
            "" },
    };
    ASSERT_EQ(StartOpenedLink(app.get(), app->hCom), 1u);
    WireWhilePumping(300ms); // the link start's break and init string
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog(hwndView);
        ClearCommandLine();
        Pump();
        c.start();
        EXPECT_EQ(WireWhilePumping(300ms), c.before);
        c.stop();
        // A prompt that answers the queued line, and the limit, release nothing more.
        peer.send("]");
        EXPECT_EQ(WireWhilePumping(2500ms), c.after);
        EXPECT_EQ(CommandLine(), c.line);
        EXPECT_FALSE(Pasting());
        EXPECT_FALSE(SendingFile());
        if (!c.mark.empty()) {
            EXPECT_TRUE(LogHas(c.mark)) << c.mark;
        }
        EXPECT_EQ(LogHas("typed during the break not sent"),
            c.mark.find("typed during the break") != std::string::npos);
    }
    EXPECT_TRUE(boxes.empty());
}

} // namespace
