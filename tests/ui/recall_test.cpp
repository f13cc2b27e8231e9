// Command recall in the subclassed view: F2 and Shift+F2 walk the lines sent, the recalled line
// replaces what is typed through the character path (wire and log agree), the kept lines go to
// the profile and come back, and the init string and pasted lines stay out.
#include "client_fixture.h"

#include "profile/profile.h"
#include "serial/linkstate.h"
#include "ui/paste.h"
#include "ui/recall.h"

#include <cstring>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

class Recall : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        app->fKeepHistory = 1;
        LoadRecall(app.get()); // none kept: the lines of an earlier test are gone
        Open();
    }

    void F2() { Key(KC_VIRTUALKEY, 0, VK_F2); }
    void ShiftF2() { Key(KC_VIRTUALKEY | KC_SHIFT, 0, VK_F2); }
    void Send(const std::string& line)
    {
        Type(line + "\r");
        EXPECT_EQ(Wire(line.size() + 1, 1s), line + "\r");
    }
};

TEST_F(Recall, F2AndShiftF2WalkTheLinesSent)
{
    struct Case {
        const char* name;
        std::vector<std::string> sent;
        std::string keys; // 'p' F2, 'n' Shift+F2, anything else typed
        std::string line; // the command line afterwards
        size_t alarms; // a step with nowhere to go
    };
    std::vector<std::string> many;
    for (int i = 0; i < 51; ++i) {
        // Appended: g++ 12 at -O3 takes "L" + std::to_string(i) for a -Wrestrict overlap.
        std::string line = "L";
        line += std::to_string(i);
        many.push_back(line);
    }
    const Case cases[] = {
        { "no lines: nothing to recall", {}, "p", "", 1 },
        { "one line", { "XA" }, "p", "XA", 0 },
        { "back past the oldest stays there", { "XA", "XB" }, "ppp", "XA", 1 },
        { "back and on again", { "XA", "XB", "XC" }, "ppn", "XC", 0 },
        { "on past the newest gives an empty line, then nothing", { "XA" }, "pnn", "", 1 },
        { "Shift+F2 with nothing recalled does nothing", { "XA" }, "n", "", 1 },
        { "a half-typed line is replaced", { "XA" },
            "hal"
            "p",
            "XA", 0 },
        { "the same line twice is kept once", { "XA", "XA" }, "pp", "XA", 1 },
        { "51 lines keep the newest 50", many, std::string(50, 'p'), "L1", 0 },
        { "51 lines: the oldest is gone", many, std::string(51, 'p'), "L1", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeString(app->pszHistory);
        app->pszHistory = nullptr;
        LoadRecall(app.get());
        for (const std::string& line : c.sent)
            Send(line);
        ClearLog(hwndView);
        Pump();
        alarms.clear();
        for (char k : c.keys) {
            if (k == 'p')
                F2();
            else if (k == 'n')
                ShiftF2();
            else
                Type(std::string(1, k));
        }
        EXPECT_EQ(std::string(CommandLine()), c.line);
        // Erased and typed through the echo: the log's row shows the line too (the erased
        // characters' places are blank).
        std::string row = Row(0);
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, c.line);
        EXPECT_EQ(alarms.size(), c.alarms);
        Type("\b\b\b\b\b\b\b\b");
    }
}

TEST_F(Recall, ARecalledLineIsEditedAndSentAndBecomesTheNewest)
{
    Send("LA1");
    Send("LB2");
    F2();
    F2();
    Type("\bX\r");
    EXPECT_EQ(Wire(4, 1s), "LAX\r");
    F2();
    EXPECT_STREQ(CommandLine(), "LAX");
    F2();
    EXPECT_STREQ(CommandLine(), "LB2");
}

TEST_F(Recall, TheLinesAreKeptAcrossARestartUnlessSwitchedOff)
{
    Send("XA");
    Send("XB");
    ASSERT_EQ(SaveProfile(app.get()), 0u);
    for (ULONG fKeep : { 1u, 0u }) {
        SCOPED_TRACE(fKeep ? "kept" : "switched off");
        app->fKeepHistory = fKeep;
        ASSERT_EQ(SaveProfile(app.get()), 0u);
        // Another run: the lines come from the profile alone.
        FreeString(app->pszHistory);
        app->pszHistory = nullptr;
        LoadRecall(app.get());
        ASSERT_EQ(ReloadProfile(), 0u);
        EXPECT_EQ(ULONG(app->fKeepHistory), fKeep);
        LoadRecall(app.get());
        F2();
        EXPECT_EQ(std::string(CommandLine()), fKeep ? "XB" : "");
        Type("\b\b");
    }
}

TEST_F(Recall, TheInitStringIsNotKept)
{
    SetInitString("XZzA1");
    StopLink(app.get());
    ASSERT_EQ(StartLink(app.get()), 1u);
    Pump();
    EXPECT_EQ(Wire(6, 3s), "XZzA1\r");
    F2();
    EXPECT_STREQ(CommandLine(), "");
}

// Recall is for what the user typed: a paste's lines go to the station but not into recall.
TEST_F(Recall, PastedLinesAreNotKept)
{
    Send("T1");
    PasteUtf8(app.get(), "P1\nP2\n");
    testsupport::PumpUntil([] { return !Pasting(); });
    EXPECT_EQ(Wire(6, 2s), "P1\rP2\r");
    F2();
    EXPECT_STREQ(CommandLine(), "T1");
    F2();
    EXPECT_STREQ(CommandLine(), "T1") << "nothing older";
}

} // namespace
