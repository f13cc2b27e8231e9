/*
 * Runs ParseCommandLine over a table of argument lists and checks its return value, the height and
 * width left in AppData, and whether a usage box came up. Each case starts from the same preset
 * numbers, so a refused argument shows as a preset that still stands. Message boxes go to a hook
 * that keeps their text and answers OK, so the usage can be compared word for word.
 */
#include "app/cmdline.h"

#include "seams/pmtest.h"
#include "support/pm_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

// No case passes 500 as a height or 100 as a width, so finding these afterwards means that nothing
// was stored.
constexpr ULONG PROFILE_LINES = 500;
constexpr ULONG PROFILE_WIDTH = 100;

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args; // after argument 0
    bool fResult;
    // Separate from fResult because a call without arguments also returns false, yet shows no box.
    bool fUsage;
    ULONG ulLines;
    ULONG ulWidth;
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLine : public testsupport::PmFixture,
                    public ::testing::WithParamInterface<CommandLineCase> { };

TEST_P(CommandLine, StoresValidValuesAndRejectsOthersWithTheUsage)
{
    const CommandLineCase& c = GetParam();
    std::vector<std::string> texts = { "pelmar" };
    texts.insert(texts.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // argv points into the strings themselves, so texts must not grow once this loop has run.
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    std::vector<std::string> shown;
    PmSetMessageBoxHook([&](HWND, PCSZ pszText, PCSZ, ULONG, ULONG) {
        shown.emplace_back(pszText);
        return MBID_OK;
    });

    AppData appData {};
    appData.PresentationParameters.ulLines = PROFILE_LINES;
    appData.PresentationParameters.ulWidth = PROFILE_WIDTH;
    EXPECT_EQ(ParseCommandLine(int(texts.size()), argv.data(), &appData), c.fResult);
    EXPECT_EQ(ULONG(appData.PresentationParameters.ulLines), c.ulLines);
    EXPECT_EQ(ULONG(appData.PresentationParameters.ulWidth), c.ulWidth);

    if (c.fUsage) {
        // Fatal, since shown[0] must not be read when no box came up.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0],
            "Command syntax:\n\n Pelmar [height] [width]\n\n"
            " height - lines in log buffer\n width  - characters per line\n\n"
            " height from 100 to 9999, width from 30 to 999");
    } else {
        EXPECT_TRUE(shown.empty());
    }
}

// The wrapping cases hold numbers that 32-bit arithmetic would turn into valid ones: 4294967496 is
// 2^32 + 200 and -4294967096 is 200 - 2^32, so both would pass as height 200, and -4294967246 as
// width 50. The height is stored before the width is judged: "200", "1000" fails with the usage
// but leaves 200 behind.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine,
    ::testing::Values(CommandLineCase { "None", {}, false, false, PROFILE_LINES, PROFILE_WIDTH },
        CommandLineCase { "HeightOnly", { "200" }, true, false, 200, PROFILE_WIDTH },
        CommandLineCase { "HeightAndWidth", { "200", "50" }, true, false, 200, 50 },
        CommandLineCase { "Limits", { "100", "30" }, true, false, 100, 30 },
        CommandLineCase { "UpperLimits", { "9999", "999" }, true, false, 9999, 999 },
        CommandLineCase {
            "HeightTooSmall", { "99", "50" }, false, true, PROFILE_LINES, PROFILE_WIDTH },
        CommandLineCase {
            "HeightTooLarge", { "10000", "50" }, false, true, PROFILE_LINES, PROFILE_WIDTH },
        CommandLineCase {
            "NegativeHeight", { "-5", "50" }, false, true, PROFILE_LINES, PROFILE_WIDTH },
        CommandLineCase { "NegativeHeightThatWrapsIntoRange", { "-4294967096" }, false, true,
            PROFILE_LINES, PROFILE_WIDTH },
        CommandLineCase { "NegativeWidthThatWrapsIntoRange", { "200", " -4294967246" }, false, true,
            200, PROFILE_WIDTH },
        CommandLineCase { "MinusZero", { "-0" }, false, true, PROFILE_LINES, PROFILE_WIDTH },
        CommandLineCase {
            "HeightNotANumber", { "abc", "50" }, false, true, PROFILE_LINES, PROFILE_WIDTH },
        CommandLineCase {
            "HugeHeight", { "4294967496" }, false, true, PROFILE_LINES, PROFILE_WIDTH },
        CommandLineCase {
            "WidthTooLargeKeepsHeight", { "200", "1000" }, false, true, 200, PROFILE_WIDTH },
        CommandLineCase {
            "WidthTooSmallKeepsHeight", { "200", "29" }, false, true, 200, PROFILE_WIDTH },
        CommandLineCase {
            "TrailingCharactersIgnored", { "300x" }, true, false, 300, PROFILE_WIDTH },
        CommandLineCase { "LeadingBlanksAndSign", { "  +250", "\t40" }, true, false, 250, 40 },
        CommandLineCase { "ThirdArgumentIgnored", { "200", "50", "junk" }, true, false, 200, 50 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
