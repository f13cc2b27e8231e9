// Pasting into the command line of the subclassed view on a real pseudo-terminal: line ends, the
// check that refuses a paste before anything is sent, the question before a long one, Esc, a
// long paste while the station floods, and the pacing of a paste's lines by the prompt.
#include "client_fixture.h"

#include "platform/pm/pmclip.h"
#include "seams/pmtest.h"
#include "serial/link.h"
#include "support/answerwatch.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "ui/commands.h"
#include "ui/paste.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sys/wait.h>
#include <thread>

using namespace clienttest;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

class Pasting : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        Open();
    }
    void TearDown() override
    {
        CancelPaste();
        ClientFixture::TearDown();
    }

    // What the station receives while the window goes on, until count bytes have come; then
    // whatever else comes within the quiet time.
    std::string Sent(size_t count, std::chrono::milliseconds quiet = 0ms)
    {
        std::string got;
        PumpUntil([&] {
            got += peer.receive(count - got.size(), 0ms);
            return got.size() >= count;
        });
        PumpFor(quiet);
        return got + (quiet > 0ms ? Wire(4096, 20ms) : "");
    }

    // The reader runs, so that the station's prompts are seen.
    void StartReader()
    {
        ASSERT_EQ(StartOpenedLink(app.get(), app->hCom), 1u);
        PumpFor(300ms);
        Wire(4096, 50ms); // the link start's break and init string
    }

    // The next line the station receives, the window running meanwhile; empty when none came.
    std::string NextLine(std::chrono::milliseconds bound = 5s)
    {
        PumpUntil(
            [&] {
                pending += Wire(4096, 0ms);
                return pending.find('\r') != std::string::npos;
            },
            bound);
        const size_t iEnd = pending.find('\r');
        if (iEnd == std::string::npos)
            return {};
        std::string line = pending.substr(0, iEnd + 1);
        pending.erase(0, iEnd + 1);
        return line;
    }

    std::string pending; // received, not yet taken as a line

    // What the station receives while the window runs for the time given.
    std::string WireWhilePumping(std::chrono::milliseconds ms)
    {
        PumpFor(ms);
        return Wire(4096, 20ms);
    }

    int RowsWith(std::string_view text) const
    {
        int n = 0;
        for (ULONG r = 0; r < 200; ++r)
            n += Row(r).find(text) != std::string::npos;
        return n;
    }

    // The clipboard's text pasted with the context menu's command.
    void PasteClipboard(const std::string& text)
    {
        ASSERT_TRUE(WinSetClipbrdText(hab, CLIPBRD_CLIPBOARD, text));
        WinPostMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_PASTE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }
};

TEST_F(Pasting, EachKindOfLineEndIsOneEnter)
{
    struct Case {
        const char* name;
        std::string text;
        ULONG fLfAfterCr;
        std::string wire;
    };
    const Case cases[] = {
        { "LF", "V\nL 3\n", 0, "V\rL 3\r" },
        { "CR LF", "V\r\nL 3\r\n", 0, "V\rL 3\r" },
        { "CR", "V\rL 3\r", 0, "V\rL 3\r" },
        { "LF with LF after CR", "V\nL 3\n", 1, "V\r\nL 3\r\n" },
        { "CR LF with LF after CR", "V\r\nL 3\r\n", 1, "V\r\nL 3\r\n" },
        { "an empty line between", "V\n\nL 3\n", 0, "V\r\rL 3\r" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->PresentationParameters.fLfAfterCr = c.fLfAfterCr;
        PasteClipboard(c.text);
        EXPECT_EQ(Sent(c.wire.size(), 50ms), c.wire) << "and nothing more";
        EXPECT_STREQ(CommandLine(), "");
    }
    EXPECT_TRUE(alarms.empty());
}

// The whole text is checked before its first character goes out: a line that would be cut, or a
// character without a byte, refuses the paste with a box naming its line.
TEST_F(Pasting, ALineTooLongOrACharacterWithoutAByteRefusesThePasteBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        std::string typed;
        std::string text;
        ULONG fLfAfterCr;
        std::string box; // empty: the paste goes out
        std::string wire;
    };
    const std::string full(126, 'a');
    const Case cases[] = {
        { "126 characters fit", "", "V\n" + full + "\n", 0, "", "V\r" + full + "\r" },
        { "127 do not", "", "V\nY\n" + full + "b\nV\n", 0,
            "Line 3 of the paste is longer than a command line (126 characters): nothing was "
            "pasted",
            "" },
        { "with LF after CR 125 fit, 126 do not", "", "V\n" + full + "\n", 1,
            "Line 2 of the paste is longer than a command line (125 characters): nothing was "
            "pasted",
            "" },
        { "the first line counts what is typed", std::string(120, 't'), "1234567\n", 0,
            "Line 1 of the paste is longer than a command line (126 characters): nothing was "
            "pasted",
            "" },
        { "a backspace makes room", "", full + "\bz\n", 0, "", full.substr(1) + "z\r" },
        { "the last line needs no line end", "", "V\n" + full, 0, "", "V\r" },
        { "a character without a byte", "", "V\nA\u20ACB\n", 0,
            "Line 2 of the paste holds a character that code page 437 has no byte for (U+20AC): "
            "nothing was pasted",
            "" },
        { "ill-formed UTF-8", "", "V\r\nY\r\n\xC3(\n", 0,
            "Line 3 of the paste holds a character that code page 437 has no byte for (U+FFFD): "
            "nothing was pasted",
            "" },
        { "a shade and a face have bytes", "", "A\u2592\u263A\n", 0, "", "A\xB1\x01\r" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        alarms.clear();
        ClearCommandLine();
        app->PresentationParameters.fLfAfterCr = c.fLfAfterCr;
        Type(c.typed);
        PasteClipboard(c.text);
        // No reader tells of prompts here: a paste of two lines waits out the first one's limit.
        PumpUntil([] { return !::Pasting(); }, 5s);
        EXPECT_EQ(Wire(4096, 50ms), c.wire);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.box);
            EXPECT_EQ(std::string(CommandLine()), c.typed) << "the typed line is left as it was";
        }
        EXPECT_EQ(alarms, std::vector<ULONG>(c.box.empty() ? 0 : 1, WA_ERROR))
            << "the box's alarm only, none for each character";
    }
}

// A paste of more than 1,000 lines is asked about first; Cancel sends nothing.
TEST_F(Pasting, APasteOfMoreThanAThousandLinesIsAskedAboutFirst)
{
    struct Case {
        const char* name;
        int cLines;
        ULONG answer;
        bool fAsked;
        bool fSent;
    };
    const Case cases[] = {
        { "1000 lines are not asked about", 1000, MBID_CANCEL, false, true },
        { "1001 lines and OK", 1001, MBID_OK, true, true },
        { "1001 lines and Cancel", 1001, MBID_CANCEL, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> questions;
        PmSetMessageBoxHook([&](HWND, PCSZ pszText, PCSZ, ULONG, ULONG flStyle) {
            questions.emplace_back(pszText);
            EXPECT_EQ(flStyle & MB_OKCANCEL, MB_OKCANCEL);
            return c.answer;
        });
        std::string text;
        for (int i = 0; i < c.cLines; ++i)
            text += "V\n";
        PasteClipboard(text);
        PumpUntil([] { return !::Pasting(); }, 20s);
        const std::string wire = Wire(size_t(2 * c.cLines), 100ms);
        EXPECT_EQ(wire.size(), c.fSent ? size_t(2 * c.cLines) : 0u);
        if (c.fAsked) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0],
                "The text to paste has 1001 lines, and each goes to the station as a "
                "command.\nPaste it?");
        } else {
            EXPECT_TRUE(questions.empty());
        }
    }
}

TEST_F(Pasting, EscStopsTheRestOfAPaste)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "L " + std::to_string(i) + "\n";
    PasteUtf8(app.get(), text);
    // Behind the paste's first slice, as a key pressed while it types.
    WinPostMsg(hwndView, WM_CHAR, CharMp1(KC_VIRTUALKEY), MPFROM2SHORT(0, VK_ESC));
    EXPECT_EQ(Sent(4, 300ms), "L 0\r") << "the rest was dropped";
    EXPECT_FALSE(::Pasting());
    EXPECT_STREQ(CommandLine(), "");
}

TEST_F(Pasting, AHundredLinesGoOutInOrderWhileTheStationFloodsAndTheWindowAnswers)
{
    ASSERT_EQ(StartOpenedLink(app.get(), app->hCom), 1u);
    std::atomic<bool> fFlooding { true };
    std::thread flood([&] {
        const std::string lines = [] {
            std::string s;
            for (int i = 0; i < 100; ++i)
                s += "Lok " + std::to_string(i) + " speed 42 forward, function F0 on\r\n";
            return s;
        }();
        while (fFlooding)
            peer.send(lines);
    });
    // The link start's break and init string go first.
    Sent(6, 300ms);

    std::string text;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        text += "L " + std::to_string(i) + "\n";
        expected += "L " + std::to_string(i) + "\r";
    }
    testsupport::AnswerWatch watch(hab);
    PasteClipboard(text);
    std::string wire;
    PumpUntil(
        [&] {
            wire += peer.receive(expected.size() - wire.size(), 0ms);
            return wire.size() >= expected.size();
        },
        20s);
    watch.stop();
    fFlooding = false;
    flood.join();
    EXPECT_EQ(wire, expected);
    // A window held by the paste or the flood would miss the watch for seconds; a loaded machine
    // may hold any program for a few tens of milliseconds.
    EXPECT_LT(watch.longestMs(), 200) << "the window did not answer for that long";
    std::cout << "longest wait for an answer during the paste: " << watch.longestMs() << " ms\n";
}

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t)
{
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

constexpr std::string_view UNPACED = "[no prompt: the rest of the paste goes out unpaced]";

TEST_F(Pasting, EachLineOfSeveralGoesOutAfterThePromptOfTheOneBefore)
{
    StartReader();
    PasteClipboard("Y\nL 3, 64\r\nT 1 g\nV");
    EXPECT_EQ(NextLine(), "Y\r");
    // The next line is not on the wire before the prompt.
    EXPECT_EQ(WireWhilePumping(500ms), "");
    EXPECT_TRUE(::Pasting());
    peer.send("Power On\r]");
    EXPECT_EQ(NextLine(), "L 3, 64\r");
    // A reply's text without its prompt does not release the next line.
    peer.send("L 3 64 1 f 0 0 0 0\r");
    EXPECT_EQ(WireWhilePumping(300ms), "");
    peer.send("]");
    EXPECT_EQ(NextLine(), "T 1 g\r");
    EXPECT_EQ(WireWhilePumping(300ms), "");
    EXPECT_STREQ(CommandLine(), "");
    // The last line, without a line end, goes to the command line after the prompt.
    peer.send("]");
    EXPECT_TRUE(PumpUntil([] { return std::string_view(CommandLine()) == "V"; }, 5s))
        << CommandLine();
    EXPECT_FALSE(::Pasting());
    EXPECT_EQ(RowsWith("[no answer]"), 0);
    EXPECT_EQ(RowsWith(UNPACED), 0);
    EXPECT_TRUE(boxes.empty());
}

// Where the first line gets no prompt within the limit the rest goes out at once, and the log
// says so once; a later line without one waits out the limit and the pacing goes on.
TEST_F(Pasting, APasteTheStationDoesNotPromptGoesOutUnpacedAfterItsFirstLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> pastes;
        std::vector<std::string> prompts; // the station's answer to each line it receives
        std::vector<bool> fAfterLimit; // whether each line waited out the limit
        int cUnpaced; // marks in the log
    };
    const Case cases[] = {
        { "no prompt at all", { "Y\nV\nL 3\n" }, { "", "", "" }, { false, true, false }, 1 },
        { "a prompt for the first line only", { "Y\nV\nL 3\n" }, { "]", "", "" },
            { false, false, true }, 0 },
        { "two pastes, each says so once", { "Y\nV\n", "L 3\nL 4\n" }, { "", "", "", "" },
            { false, true, false, true }, 2 },
    };
    StartReader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog(hwndView);
        for (const std::string& text : c.pastes)
            PasteUtf8(app.get(), text);
        auto t = Clock::now();
        for (size_t i = 0; i < c.prompts.size(); ++i) {
            const std::string line = NextLine();
            const long long ms = MsSince(t);
            t = Clock::now();
            std::printf("%s: line %zu '%.*s' after %lld ms\n", c.name, i + 1,
                int(line.size() > 0 ? line.size() - 1 : 0), line.c_str(), ms);
            ASSERT_FALSE(line.empty()) << "line " << i + 1 << " did not come";
            if (c.fAfterLimit[i]) {
                EXPECT_GE(ms, 1900) << "line " << i + 1 << " did not wait out the limit";
            }
            if (!c.prompts[i].empty())
                peer.send(c.prompts[i]);
        }
        EXPECT_TRUE(PumpUntil([] { return !::Pasting(); }, 5s));
        EXPECT_EQ(WireWhilePumping(300ms), "");
        EXPECT_EQ(RowsWith(UNPACED), c.cUnpaced);
        EXPECT_GE(RowsWith("[no answer]"), 1);
        // A prompt of the last line still on its way must not reach the next case.
        PumpFor(2100ms);
    }
    EXPECT_TRUE(boxes.empty());
}

// A paste of one line goes to the command line as if typed: it waits for no prompt, nor does a
// paste behind it.
TEST_F(Pasting, AOneLinePasteIsNotPaced)
{
    struct Case {
        const char* name;
        std::vector<std::string> pastes;
        std::string wire;
        std::string line;
    };
    const Case cases[] = {
        { "a line with its Enter", { "Y\n" }, "Y\r", "" },
        { "a line without", { "L 3" }, "", "L 3" },
        { "two one-line pastes", { "Y\r\n", "V\n" }, "Y\rV\r", "" },
        { "one line behind a half-typed line", { "L 3", ", 64\n" }, "L 3, 64\r", "" },
    };
    StartReader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearCommandLine();
        for (const std::string& text : c.pastes)
            PasteUtf8(app.get(), text);
        // Well under the limit a paced line would wait.
        EXPECT_EQ(WireWhilePumping(1000ms), c.wire);
        EXPECT_EQ(CommandLine(), c.line);
        EXPECT_FALSE(::Pasting());
        PumpFor(2100ms); // the answer's own wait, which would mark the next case's log
    }
    EXPECT_EQ(RowsWith(UNPACED), 0);
}

// pelmar-sim, each reply late by a known delay, answers every line: the paste goes out at the
// station's pace, no line waits out the limit, and the station takes every line as a command.
TEST_F(Pasting, TheSimulatorPacesAPasteToItsEnd)
{
    const std::string link = (dir.path() / "station").string();
    const pid_t pid
        = testsupport::Spawn({ PELMAR_SIM_PROGRAM, "--link", link, "--delay", "300", "--quiet" });
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(link); }, 5s));
    StopLink(app.get());
    SetDevice(link);
    ASSERT_EQ(StartLink(app.get()), 1u);
    PumpFor(300ms);
    const auto t0 = Clock::now();
    PasteClipboard("XZzA1\n!\nL 3, 64\nY\n.\n");
    PumpUntil([] { return !::Pasting(); }, 20s);
    const long long ms = MsSince(t0);
    std::printf("5 lines with replies 300 ms late went out in %lld ms\n", ms);
    // Unpaced they would go out at once; the fifth follows the fourth reply.
    EXPECT_GE(ms, 4 * 300 - 100);
    PumpFor(600ms); // the last reply
    EXPECT_EQ(RowsWith("[no answer]"), 0);
    EXPECT_EQ(RowsWith(UNPACED), 0);
    EXPECT_EQ(RowsWith("Syntax Error"), 0);
    EXPECT_TRUE(boxes.empty());
    StopLink(app.get());
    kill(pid, SIGTERM);
    int status = 0;
    testsupport::WaitForExit(pid, &status, 5s);
}

// A device that takes every byte without a word (/dev/null) is no station: the paste ends at its
// first line with one box, as at a failed write.
TEST_F(Pasting, APasteToADeviceThatIsNoSerialPortStopsWithOneBox)
{
    const std::string null = testsupport::NullDevice(dir.path());
    StopLink(app.get());
    SetDevice(null);
    EXPECT_EQ(StartLink(app.get()), 1u);
    PumpFor(100ms);
    boxes.clear();
    PasteUtf8(app.get(), "Y\nV\nL 3\n");
    PumpUntil([] { return !::Pasting(); }, 10s);
    PumpFor(300ms);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
        "Transmission error with command: Y\n'" + null
            + "' is not a serial port: choose a serial device under Settings\n"
              "The paste stopped at its line 1 of 3: 3 lines were not sent");
    EXPECT_FALSE(::Pasting());
}

} // namespace
