/*
 * Checks how the program words an error and how it shows it. The formatting tests call
 * FormatReport directly, with a table of messages and a few width cases. The box tests go through
 * ReportError, with hooks standing in for the alarm and the message box: they record what they are
 * given and answer for the user. The box hook runs inside the ReportError call, so results can be
 * compared as soon as it returns.
 */
#include "base/report.h"

#include "platform/pm/pmwin.h"
#include "seams/pmtest.h"
#include "support/pm_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

// The name does two jobs: it becomes the test's name, so it must be unique and made of letters and
// digits, and its prefix picks the argument.
struct FormatCase {
    const char* name;
    const char* format;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class Format : public ::testing::TestWithParam<FormatCase> { };

TEST_P(Format, WritesTheProgramsMessages)
{
    const FormatCase& c = GetParam();
    std::string text;
    // "Str" cases get the string COM2; a case with another prefix gets the number 42.
    if (std::string(c.name).starts_with("Str"))
        text = FormatReport(c.format, { "COM2" });
    else
        text = FormatReport(c.format, { ULONG(42) });
    EXPECT_EQ(text, c.expected);
}

// In NumPercent, %% uses up no argument, so 42 still reaches %lu. In NumMissingArgument, 42 goes
// to %lu and %s, left without one, adds nothing.
INSTANTIATE_TEST_SUITE_P(Messages, Format,
    ::testing::Values(FormatCase { "StrCouldntOpen", "Couldn't open '%s'", "Couldn't open 'COM2'" },
        FormatCase { "StrNoBuffering", "%s does not support extended hardware buffering",
            "COM2 does not support extended hardware buffering" },
        FormatCase { "NumSysPadded", "Sys%04lu: SetBps() error\n", "Sys0042: SetBps() error\n" },
        FormatCase { "NumDcb", "Error %lu setting flow control parameters (DCB)",
            "Error 42 setting flow control parameters (DCB)" },
        FormatCase { "NumIniRc", "Problem with ini file, rc %lu", "Problem with ini file, rc 42" },
        FormatCase { "NumPercent", "100%% %lu", "100% 42" },
        FormatCase { "NumMissingArgument", "%lu and %s", "42 and " }),
    [](const auto& info) { return std::string(info.param.name); });

// A width is a minimum: the six digits of 123456 pass through %04lu uncut. 4294967295, the largest
// 32-bit value, must not turn negative.
TEST(FormatWidth, PadsAndNeverCuts)
{
    EXPECT_EQ(FormatReport("Sys%04lu", { ULONG(123456) }), "Sys123456");
    EXPECT_EQ(FormatReport("[%5s][%-5s]", { "ab", "cd" }), "[   ab][cd   ]");
    EXPECT_EQ(FormatReport("%lu", { ULONG(4294967295u) }), "4294967295");
}

class ReportErrorBox : public testsupport::PmFixture { };

TEST_F(ReportErrorBox, RingsThenShowsTheWholeTextInASystemModalWarningBox)
{
    std::vector<std::string> events;
    std::string text, caption;
    ULONG flStyle = 0;
    PmSetAlarmHook([&](HWND hwnd, ULONG type) {
        EXPECT_EQ(hwnd, HWND_DESKTOP);
        EXPECT_EQ(type, WA_ERROR);
        events.push_back("alarm");
    });
    PmSetMessageBoxHook([&](HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG, ULONG fl) {
        EXPECT_EQ(hwndOwner, HWND_DESKTOP);
        events.push_back("box");
        text = pszText;
        caption = pszCaption;
        flStyle = fl;
        return MBID_OK;
    });

    // Two different texts, so both are shown; text and flStyle keep what the second box was given,
    // trailing newline included.
    ReportError("Couldn't open '%s'", "COM2");
    ReportError("Problem accessing Ini-file '%s'\n", "x");

    EXPECT_EQ(events, (std::vector<std::string> { "alarm", "box", "alarm", "box" }));
    EXPECT_EQ(text, "Problem accessing Ini-file 'x'\n");
    EXPECT_EQ(flStyle, 0x5020u);
    EXPECT_FALSE(caption.empty());
}

// A box's nested loop goes on dispatching: the same failure again while it is open (a server
// that drops every connection) opens no box inside it; another failure, or the same one after
// the box has closed, does.
TEST_F(ReportErrorBox, TheSameErrorIsNotShownAgainWhileItsBoxIsOpen)
{
    std::vector<std::string> shown;
    PmSetMessageBoxHook([&](HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
        shown.emplace_back(pszText);
        // Only the first box reports from inside. The nested COM2 box makes the size 2, which ends
        // the recursion.
        if (shown.size() == 1) {
            ReportError("Transmission error with command: %s", "XZzA1");
            ReportError("Couldn't open '%s'", "COM2");
        }
        return MBID_OK;
    });
    ReportError("Transmission error with command: %s", "XZzA1");
    ReportError("Transmission error with command: %s", "XZzA1");
    // The repeat inside the first box is missing, COM2 is shown within it, and the last entry is
    // the second outer call, made after that box had closed.
    EXPECT_EQ(shown,
        (std::vector<std::string> { "Transmission error with command: XZzA1",
            "Couldn't open 'COM2'", "Transmission error with command: XZzA1" }));
}

TEST_F(ReportErrorBox, LongTextIsShownWhole)
{
    std::string text;
    PmSetMessageBoxHook([&](HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
        text = pszText;
        return MBID_OK;
    });
    // Longer than the 272 bytes such a message used to be formatted into.
    const std::string device(259, 'd');
    // 15 characters before the name, 259 of it and the closing quote make 275.
    ReportError("Couldn't open '%s'", device.c_str());
    EXPECT_EQ(text, "Couldn't open '" + device + "'");
}

} // namespace
