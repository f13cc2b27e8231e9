// Typed characters build the command line in the subclassed view: echo into the log, the line
// written to a real pseudo-terminal in one write on Enter, the line's capacity, the init string
// that a link start sends beside a half-typed line (failed writes: wire_test.cpp).
#include "client_fixture.h"

#include "serial/linkstate.h"
#include "support/dialog_script.h"
#include "support/settings_fixture.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

#include <cstring>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

class CommandEntry : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        Open();
    }

    void SetFlags(ULONG fEcho, ULONG fLfAfterCr)
    {
        app->PresentationParameters.fEcho = fEcho;
        app->PresentationParameters.fLfAfterCr = fLfAfterCr;
    }
};

TEST_F(CommandEntry, CharactersEchoAndTheLineGoesOutOnEnter)
{
    struct Case {
        const char* name;
        ULONG fEcho;
        ULONG fLfAfterCr;
        std::string typed;
        std::string wire;
        std::string row0; // the log's first row
        size_t echoes; // bytes handed to the log one by one
    };
    const Case cases[] = {
        { "ordinary bytes", 1, 0, "V\r", "V\r", "V", 2 },
        { "LF after CR is sent, never echoed", 1, 1, "V\r", "V\r\n", "V", 2 },
        { "Enter on an empty line", 1, 0, "\r", "\r", "", 1 },
        { "Enter on an empty line with LF", 1, 1, "\r", "\r\n", "", 1 },
        { "backspace on an empty line is still echoed", 1, 0, "\b\r", "\r", "", 2 },
        { "backspace erases the last character", 1, 0, "AB\bC\r", "AC\r", "AC", 5 },
        { "a NUL leaves the line, the echo shows it", 1, 0, std::string("A\0B\r", 4), "AB\r",
            "A\xA8"
            "B",
            4 },
        { "bytes 0x80 to 0xFF", 1, 0, "\x80\xE1\xFF\r", "\x80\xE1\xFF\r", "\x80\xE1\xFF", 4 },
        { "echo off: the wire only", 0, 0, "AB\bC\r", "AC\r", "", 0 },
        { "echo off with LF", 0, 1, "V\r", "V\r\n", "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog(hwndView);
        Pump();
        viewMsgs.clear();
        SetFlags(c.fEcho, c.fLfAfterCr);
        Type(c.typed);
        EXPECT_EQ(Wire(), c.wire);
        EXPECT_EQ(Row(0), c.row0);
        EXPECT_EQ(Row(1), "");
        EXPECT_EQ(ViewGot(UM_DRAWLINES), c.echoes);
        EXPECT_STREQ(CommandLine(), "");
    }
    EXPECT_TRUE(alarms.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CommandEntry, ALineHoldsWhatFitsWithItsLineEndAndTheRestIsRefusedWithTheAlarm)
{
    struct Case {
        const char* name;
        ULONG fLfAfterCrTyping;
        ULONG fLfAfterCrAtEnter;
        size_t capacity;
        std::string end;
    };
    const Case cases[] = {
        { "with LF after CR", 1, 1, 125, "\r\n" },
        { "without", 0, 0, 126, "\r" },
        // The line typed to its full length must still go out whole.
        { "LF after CR switched on under a full line", 0, 1, 126, "\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog(hwndView);
        alarms.clear();
        SetFlags(1, c.fLfAfterCrTyping);
        std::string line;
        for (size_t i = 0; i < c.capacity; ++i)
            line += char('A' + i % 26);
        Type(line);
        Type("xyz");
        EXPECT_EQ(alarms, std::vector<ULONG>(3, WA_WARNING));
        EXPECT_EQ(std::strlen(CommandLine()), c.capacity) << "refused characters are not stored";
        EXPECT_EQ(Row(0), line) << "nor echoed";
        // Room again after a backspace.
        Type("\b!");
        line.back() = '!';
        EXPECT_EQ(alarms.size(), 3u);
        SetFlags(1, c.fLfAfterCrAtEnter);
        Type("\r");
        EXPECT_EQ(Wire(), line + c.end);
        EXPECT_EQ(Row(0), line);
    }
}

// LF after CR switched on in the settings under a line of 126 characters, the most a line
// holds without LF: OK restarts the link, whose init string goes out alone with CR LF; the line
// waits whole, and its own Enter sends it whole with CR LF.
TEST_F(CommandEntry, AFullLineStillGoesOutWholeAfterLfAfterCrIsSwitchedOnInTheSettings)
{
    RegisterResources();
    SetInitString("XZzA1");
    const std::string line(126, 'q');
    Type(line);
    const testsupport::DialogScript script([](HWND dlg) {
        testsupport::Click(dlg, IDC_LFAFTERCR);
        testsupport::PressEnter();
    });
    WinPostMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_SETTINGS), MPFROM2SHORT(CMDSRC_MENU, 0));
    Pump();
    ASSERT_TRUE(script.ran());
    EXPECT_EQ(ULONG(app->PresentationParameters.fLfAfterCr), 1u);
    EXPECT_EQ(Wire(7, 2s), "XZzA1\r\n");
    EXPECT_EQ(Wire(), "");
    peer.send("]");
    EXPECT_TRUE(testsupport::PumpUntil([&] { return CommandLine() == line; }));
    Type("\r");
    EXPECT_EQ(Wire(line.size() + 2, 2s), line + "\r\n");
    EXPECT_TRUE(alarms.empty());
    EXPECT_STREQ(CommandLine(), "");
    EXPECT_TRUE(boxes.empty());
}

// The link start posts the init string as typed characters and a CR, after its break. It goes
// out as a line of its own: a half-typed line waits, is echoed again after the station's prompt
// that ends the reply, and is sent by its own Enter.
TEST_F(CommandEntry, TheInitStringGoesOutAloneAndActsOnItsControlBytes)
{
    struct Case {
        const char* name;
        std::string typed;
        ULONG fLfAfterCr;
        std::string init;
        std::string wire;
        std::string echo; // the log's rows once the half-typed line is back
        size_t alarms;
    };
    const std::string longInit(130, 'i');
    const Case cases[] = {
        { "a half-typed line waits", "L 3", 0, "XZzA1", "XZzA1\r", "L 3XZzA1|]L 3", 0 },
        { "its BS and CR act, with LF after CR", "L 3", 1, "AB\bC\rY", "AC\r\nY\r\n",
            "L 3AC|Y|]L 3", 0 },
        { "cut at the line's capacity", "", 0, longInit, std::string(126, 'i') + "\r",
            std::string(126, 'i') + "|]", 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alarms.clear();
        ClearLog(hwndView);
        SetFlags(1, c.fLfAfterCr);
        Type(c.typed);
        SetInitString(c.init);
        ASSERT_EQ(StartLink(app.get()), 1u);
        Pump();
        EXPECT_EQ(Wire(c.wire.size(), 2s), c.wire);
        EXPECT_EQ(Wire(), "");
        EXPECT_EQ(alarms.size(), c.alarms);
        EXPECT_STREQ(CommandLine(), "") << "the half-typed line waits for the station's answer";
        peer.send("]");
        EXPECT_TRUE(testsupport::PumpUntil([&] {
            return CommandLine() == c.typed && Row(QueryLogCursor().ulRow).rfind(']', 0) == 0;
        })) << "the half-typed line is back after the prompt";
        std::string rows;
        // Appended in two steps: g++ 12 at -O3 takes the sum for a -Wrestrict overlap.
        for (ULONG row = 0, ulLast = QueryLogCursor().ulRow; row <= ulLast; ++row) {
            if (row)
                rows += "|";
            rows += Row(row);
        }
        EXPECT_EQ(rows, c.echo);
        Type("\r");
        EXPECT_EQ(
            Wire(c.typed.size() + 1 + c.fLfAfterCr, 2s), c.typed + (c.fLfAfterCr ? "\r\n" : "\r"));
    }
    EXPECT_TRUE(boxes.empty());
}

} // namespace
