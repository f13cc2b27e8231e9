// The interpreter in-process: command bytes in, exact reply bytes out.
#include "sim/station.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using sim::Station;

// The status reply with power on and nothing halted, in mixed mode and, below, after "ZzA1". Rows
// that switch power off or halt spell their status out instead.
const std::string kStatusP50On = "Pwr On\rHalt Off\rP50 On\r]";
const std::string kStatusP50Off = "Pwr On\rHalt Off\rP50 Off\r]";

// A row gives all bytes sent and the replies to them run together. Both are std::string so that a
// row can hold NUL bytes, which needs an explicit length: NulBytesAreSyntaxErrors passes 15, or
// its text would end after "XY". The name becomes part of the test's name, so it must be unique
// and made of letters and digits.
struct Exchange {
    const char* name;
    std::string sent;
    std::string reply;
};

// Each row starts from a fresh station, in mixed mode as after power-up.
const Exchange kExchanges[] = {
    { "InitStringSwitchesToP50XOnly", "XZzA1\rY\r", "]" + kStatusP50Off },
    { "MixedModeIgnoresLinesWithoutLeadIn", "Y\rxY\r", kStatusP50On },
    { "ZzA0SwitchesBackToMixedMode", "XZzA1\rZzA0\rY\rXY\r", "]]" + kStatusP50On },
    { "ModeSwitchesAreCaseSensitive", "XZZA1\rXzza1\rXY\r",
        "Syntax Error\r]Syntax Error\r]" + kStatusP50On },
    { "LowercaseCommands", "xl 3,64,1,f\rxl 3\rxhAlT\rxgo\r", "]L 3 64 1 f 0 0 0 0\r]]]" },
    { "BackspaceErasesTheLastCharacter", "XL 3,64\rXL 33\b\r", "]L 3 64 0 f 0 0 0 0\r]" },
    { "BackspaceOnAnEmptyLineIsHarmless", "X\b\bY\r", kStatusP50On },
    { "LongestLineIsTaken", "XY" + std::string(61, ' ') + "\r", kStatusP50On },
    { "OverlongLineIsASyntaxError", "XY" + std::string(62, ' ') + "\r", "Syntax Error\r]" },
    { "BackspaceBringsAnOverlongLineBack", "XY" + std::string(62, ' ') + "\b\r", kStatusP50On },
    { "UnknownCommand", "XZzA1\rQ\rLOK 1\rV 1\r",
        "]Syntax Error\r]Syntax Error\r]Syntax Error\r]" },
    { "EmptyLineAnswersThePrompt", "XZzA1\r\r  \r", "]]]" },
    { "LineFeedIsIgnored", "XZzA1\r\nY\r\n", "]" + kStatusP50Off },
    { "PowerOffRefusesLocoCommands", "X.\rXL 1,20\rXF 1,1\rXL 1\r",
        "]Pwr Off\r]Pwr Off\r]No Lok data!\r]" },
    { "PowerOffRefusesTurnouts", "XStop\rXT 5,r\rXT 5\r", "]Power is Off!\r]T 5 g 0\r]" },
    { "GoPowersOn", "X.\rX!\rXL 1,20\rXL 1\r", "]]]L 1 20 0 f 0 0 0 0\r]" },
    { "HaltStopsLocosAndRefusesSpeed",
        "XL 1,20\rXHalt\rXL 1\rXL 1,30\rXF 1,1\rXGo\rXL 1,30\rXL 1\r",
        "]]L 1 0 0 f 0 0 0 0\r]Halted!\r]]]]L 1 30 0 f 1 0 0 0\r]" },
    { "StatusShowsPowerAndHalt", "X.\rXHalt\rXY\r", "]]Pwr Off\rHalt On\rP50 On\r]" },
    { "LocoNeverCommanded", "XL 7\rXF 7\r", "No Lok data!\r]No Lok data!\r]" },
    { "LocoAddressRange", "XL 0,1\rXL 9999,1\rXL 10000,1\rXL\r",
        "]]Syntax Error\r]Syntax Error\r]" },
    { "SpeedRange", "XL 1,127\rXL 1,128\rXL 1,-1\rXL 1\r",
        "]Syntax Error\r]Syntax Error\r]L 1 127 0 f 0 0 0 0\r]" },
    { "LocoFlagsAndDirection", "XL 2,5,1,r,1,0,1,0\rXL 2\rXL 2,,,1\rXL 2,,2\rXL 2,,,x\rXL 2\r",
        "]L 2 5 1 r 1 0 1 0\r]]Syntax Error\r]Syntax Error\r]L 2 5 1 f 1 0 1 0\r]" },
    { "EmptyFieldLeavesParameterUnchanged", "XL 3,64,1,r\rXL 3,,0\rXL 3\r",
        "]]L 3 64 0 r 0 0 0 0\r]" },
    { "SpacesHexAndBinary", "XL$A 100 %1 f 1 0 1 0\rXL 10\r", "]L 10 100 1 f 1 0 1 0\r]" },
    { "TooManyLocoFields", "XL 1,1,1,1,1,1,1,1,1\rXL 1\r", "Syntax Error\r]No Lok data!\r]" },
    { "FunctionsShareF1ToF4WithTheLoco", "XF 3,1,,1,0,0,0,0,1\rXF 3\rXL 3\r",
        "]F 3 1 0 1 0 0 0 0 1\r]L 3 0 0 f 1 0 1 0\r]" },
    { "TooManyFunctionFields", "XF 3,1,1,1,1,1,1,1,1,1\r", "Syntax Error\r]" },
    { "Turnouts", "XT 12,r,1\rXT 12\rXT 12,g\rXT 12\rXT 13\r",
        "]T 12 r 1\r]]T 12 g 1\r]T 13 g 0\r]" },
    { "TurnoutAddressRange", "XT 0\rXT 2041,g\rXT 2040,g\rXT 5,x\rXT x\r",
        "Illegal Turnout address for this protocol!\r]Illegal Turnout address for this protocol!\r]"
        "]Syntax Error\r]Syntax Error\r]" },
    { "LeadingCrBeforeEveryReply", "XCT 1\rXY\rXCT 0\rXL 9\rXCT 2\r",
        "\r]\r" + kStatusP50On + "]No Lok data!\r]Syntax Error\r]" },
    { "NulBytesAreSyntaxErrors", std::string("XY\0\rX\0\rXL 1\0,1\r", 15),
        "Syntax Error\r]Syntax Error\r]Syntax Error\r]" },
    { "OldStyleBinaryBytesAreIgnored", "\x01\xff\x60\x61\x0dXY\r", kStatusP50On },
    { "BinaryCommandAfterLeadInIsDropped", "X\x90Y\rXY\r", kStatusP50On },
    { "BinaryCommandInP50XOnlyModeIsDropped", "XZzA1\r\xff\xfeY\r\n\x90Y\rY\xff\r",
        "]" + kStatusP50Off + kStatusP50Off + "Syntax Error\r]" },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Exchange; without it a failing row would be printed as raw bytes.
void PrintTo(const Exchange& exchange, std::ostream* os)
{
    *os << exchange.name;
}

class StationExchange : public ::testing::TestWithParam<Exchange> { };

// The same bytes give the same replies whether they arrive at once or one by one, as a line
// delivers them in chunks of any size.
TEST_P(StationExchange, RepliesExactly)
{
    const Exchange& exchange = GetParam();
    Station whole;
    EXPECT_EQ(whole.Receive(exchange.sent), exchange.reply);

    // A second station, since the first pass leaves its mode, power and locos behind in the other
    // one.
    Station bytewise;
    std::string reply;
    // Built with a length of one, so that a NUL is passed on as a byte and not lost as an empty
    // string. Only the joined replies are compared, not which byte brought each of them.
    for (char c : exchange.sent)
        reply += bytewise.Receive(std::string(1, c));
    EXPECT_EQ(reply, exchange.reply);
}

INSTANTIATE_TEST_SUITE_P(Commands, StationExchange, ::testing::ValuesIn(kExchanges),
    [](const auto& info) { return std::string(info.param.name); });

// The wording of these texts is left open; only the framing is checked, and that both help
// commands answer alike.
TEST(Station, HelpAndVersionAreProperReplies)
{
    Station station;
    for (const char* command : { "X?\r", "XH\r", "XV\r" }) {
        const std::string reply = station.Receive(command);
        // Guards the checks below: for an empty reply, find() and size() - 1 would both give npos
        // and compare equal, and the substr would throw.
        ASSERT_GE(reply.size(), 3u) << command;
        // The first prompt found is also the last character, so there is exactly one.
        EXPECT_EQ(reply.find(']'), reply.size() - 1) << command;
        EXPECT_EQ(reply.substr(reply.size() - 2), "\r]") << command;
    }
    EXPECT_EQ(station.Receive("X?\r"), station.Receive("XH\r"));
}

TEST(Station, BreakResetsTheInterfaceButKeepsTheLayout)
{
    Station station;
    // Three finished lines give three prompts. "L 4" has no CR and stays pending until the break;
    // had it survived, the CR sent next would end it.
    EXPECT_EQ(station.Receive("XL 4,9\rX.\rXZzA1\rL 4"), "]]]");
    station.Break();
    EXPECT_TRUE(station.P50Enabled());
    // The half line is gone, a line without lead-in is an old-style byte stream again.
    EXPECT_EQ(
        station.Receive("\rY\rXY\rXL 4\r"), "Pwr Off\rHalt Off\rP50 On\r]L 4 9 0 f 0 0 0 0\r]");
}

// Whatever arrives, each reply is text lines closed by CR and exactly one prompt at its end,
// and the station still answers afterwards.
TEST(Station, JunkOnlyEverGetsWellFormedReplies)
{
    // CR stands three times among the 20 characters so that lines end often: with three picks in
    // four taken from here, about every ninth byte is a CR.
    const std::string alphabet = "XxLTFZzA10,. \r\r\r\b\n\x80\xff";
    // The fixed seed makes a failure repeatable. The generator lives outside the loop, so the
    // second mode gets different junk.
    std::mt19937 random(20261222);
    for (bool p50xOnly : { false, true }) {
        Station station;
        if (p50xOnly) {
            ASSERT_EQ(station.Receive("XZzA1\r"), "]");
        }
        std::string junk;
        for (int i = 0; i < 200000; ++i) {
            const auto pick
                = random() % 4 == 0 ? char(random() % 256) : alphabet[random() % alphabet.size()];
            junk += pick;
        }
        const std::string replies = station.Receive(junk);
        // Without enough replies the loop below would pass having checked next to nothing.
        EXPECT_GT(replies.size(), 1000u);
        size_t start = 0;
        // Cuts the stream at each prompt: "]Pwr Off\r]" gives an empty reply, then "Pwr Off\r".
        // When no prompt is left, start stands just past the last one, which the check after the
        // loop relies on.
        for (size_t end; (end = replies.find(']', start)) != std::string::npos; start = end + 1) {
            const std::string reply = replies.substr(start, end - start);
            ASSERT_TRUE(reply.empty() || reply.back() == '\r') << reply;
            ASSERT_EQ(reply.find('\n'), std::string::npos);
        }
        EXPECT_EQ(start, replies.size()) << "text after the last prompt";
        // Brings both rounds back to mixed mode, so the same closing commands fit either. They
        // give every loco field, because an empty one would keep what junk had set; the three bare
        // prompts answer "XCT 0", "X!" and the loco command.
        station.Break();
        // Old-style bytes after the reset, then commands that fix every setting junk may have made.
        EXPECT_EQ(
            station.Receive("\rXCT 0\rX!\rXL 1,1,0,f,0,0,0,0\rXL 1\r"), "]]]L 1 1 0 f 0 0 0 0\r]");
    }
}

} // namespace
