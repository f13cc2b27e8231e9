// Send File... on a real pseudo-terminal: the file's command lines go out one at a time, each
// after the prompt that answers the one before (or after 2 s without one), blank lines and
// comments left out; a file with a line that cannot go out is refused whole; Esc, Pause and the
// menu row stop it; the simulator answers a file to its end.
#include "client_fixture.h"

#include "support/process.h"
#include "ui/commands.h"
#include "ui/sendfile.h"
#include "ui/statusline.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

class SendFile : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        app->fStatusLine = 1;
        ASSERT_TRUE(CreateStatusLine(app.get()));
    }
    void TearDown() override
    {
        StopSendingFile(app.get());
        DestroyStatusLine();
        ClientFixture::TearDown();
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            testsupport::WaitForExit(pid, &status, 5s);
        }
    }

    void Start()
    {
        ASSERT_EQ(StartLink(app.get()), 1u);
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] { return Status().find("connected") != std::string::npos; }, 5s))
            << Status();
    }

    std::string Status() const
    {
        char ach[512] = "";
        WinQueryWindowText(StatusLineWindow(), sizeof ach, ach);
        return ach;
    }

    std::string File(const std::string& name, const std::string& text)
    {
        const std::string path = (dir.path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    int RowsWith(std::string_view text) const
    {
        int n = 0;
        for (ULONG r = 0; r < 200; ++r)
            n += Row(r).find(text) != std::string::npos;
        return n;
    }

    bool WaitRow(std::string_view text, std::chrono::milliseconds bound = 5s)
    {
        return testsupport::PumpUntil([&] { return RowsWith(text) > 0; }, bound);
    }

    // What came on the wire while the window ran for a while.
    std::string WireWhilePumping(std::chrono::milliseconds ms)
    {
        testsupport::PumpFor(ms);
        return Wire(4096, 50ms);
    }

    // The next line the station receives, the window running meanwhile.
    std::string NextLine(std::chrono::milliseconds bound = 5s)
    {
        std::string got;
        testsupport::PumpUntil(
            [&] {
                got += Wire(4096, 10ms);
                return !got.empty() && got.back() == '\r';
            },
            bound);
        return got;
    }

    pid_t pid = -1;
};

TEST_F(SendFile, EachLineGoesOutAfterThePromptOfTheOneBefore)
{
    Start();
    const std::string path = File("cmds.txt",
        "# the layout's morning\r\n"
        "\r\n"
        "Y\r\n"
        "   \n"
        "  # an indented comment\n"
        "L 3, 64\n"
        "T 1 g\r\n"
        "\n");
    ASSERT_TRUE(SendFileFrom(app.get(), path.c_str()));
    EXPECT_TRUE(SendingFile());
    EXPECT_EQ(NextLine(), "Y\r");
    EXPECT_NE(Status().find("sending file: line 1 of 3"), std::string::npos) << Status();
    // The next line is not on the wire before the prompt.
    EXPECT_EQ(WireWhilePumping(500ms), "");
    peer.send("Power On\r]");
    EXPECT_EQ(NextLine(), "L 3, 64\r");
    EXPECT_NE(Status().find("sending file: line 2 of 3"), std::string::npos) << Status();
    EXPECT_EQ(WireWhilePumping(500ms), "");
    // A reply's text without its prompt does not release the next line.
    peer.send("L 3 64 1 f 0 0 0 0\r");
    EXPECT_EQ(WireWhilePumping(300ms), "");
    peer.send("]");
    EXPECT_EQ(NextLine(), "T 1 g\r");
    peer.send("]");
    ASSERT_TRUE(WaitRow("[file: 3 lines sent, 0 without answer]"));
    EXPECT_FALSE(SendingFile());
    EXPECT_EQ(Status().find("sending file"), std::string::npos) << Status();
    EXPECT_EQ(Wire(4096, 300ms), "");
    EXPECT_EQ(RowsWith("[no answer]"), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SendFile, AFileWithALineThatCannotGoOutIsRefusedWhole)
{
    struct Case {
        const char* name;
        std::string text;
        std::string box; // a part of the box's text
    };
    const std::string longLine(CommandCapacity(0) + 1, 'L');
    const std::string fullLine(CommandCapacity(0), 'L');
    const Case cases[] = {
        { "a line too long", "Y\n# c\n" + fullLine + "\n" + longLine + "\nV\n",
            "Line 4 of the file is longer than a command line" },
        { "a character without a byte in code page 437", "Y\r\n\r\nT 1 \xE2\x9C\x93\r\n",
            "Line 3 of the file holds a character that code page 437 has no byte for (U+2713)" },
        { "a NUL", std::string("Y\nV\0\n", 5), "Line 2 of the file holds a character" },
        { "comments only", "# nothing\n\n  \n", "The file holds no command" },
        { "more than 1 MiB", std::string(SENDFILE_MAX_BYTES + 1, 'Y'), "larger than 1024 KiB" },
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        EXPECT_FALSE(SendFileFrom(app.get(), File("bad.txt", c.text).c_str()));
        EXPECT_FALSE(SendingFile());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(c.box), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("nothing was sent"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(WireWhilePumping(200ms), "");
    }
    boxes.clear();
    for (const std::string& path : { (dir.path() / "missing.txt").string(), dir.path().string() }) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(SendFileFrom(app.get(), path.c_str()));
        EXPECT_EQ(boxes.size(), 1u);
        boxes.clear();
    }
    // With LF after CR a line has one character less; the full line of before is refused.
    app->PresentationParameters.fLfAfterCr = 1;
    EXPECT_FALSE(SendFileFrom(app.get(), File("full.txt", fullLine + "\n").c_str()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Line 1 of the file is longer"), std::string::npos);
    EXPECT_EQ(WireWhilePumping(200ms), "");
}

TEST_F(SendFile, APeerThatNeverPromptsGetsALineEveryTwoSeconds)
{
    Start();
    ASSERT_TRUE(SendFileFrom(app.get(), File("cmds.txt", "Y\nV\nY\n").c_str()));
    const auto t0 = Clock::now();
    EXPECT_EQ(NextLine(), "Y\r");
    EXPECT_EQ(NextLine(), "V\r");
    const auto t1 = Clock::now();
    EXPECT_EQ(NextLine(), "Y\r");
    const auto t2 = Clock::now();
    ASSERT_TRUE(WaitRow("[file: 3 lines sent, 3 without answer]"));
    const auto t3 = Clock::now();
    auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d); };
    std::printf("lines after %lld and %lld ms, end mark after %lld ms more\n",
        static_cast<long long>(ms(t1 - t0).count()), static_cast<long long>(ms(t2 - t1).count()),
        static_cast<long long>(ms(t3 - t2).count()));
    EXPECT_GE(ms(t1 - t0), 1900ms);
    EXPECT_GE(ms(t2 - t1), 1900ms);
    EXPECT_GE(ms(t3 - t2), 1900ms);
    // Each line was named in the log as the answer times name it, before the next one.
    EXPECT_EQ(RowsWith("[no answer]"), 3);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SendFile, EscPauseAndTheMenuRowStopIt)
{
    struct Case {
        const char* name;
        std::function<void()> stop;
        std::string wire; // what follows the first line
    };
    const Case cases[] = {
        { "Esc",
            [&] {
                Key(KC_VIRTUALKEY, 0, VK_ESC);
                // Esc still sends its break.
                EXPECT_TRUE(WaitRow("[break]"));
            },
            "" },
        { "Pause", [&] { Key(KC_VIRTUALKEY, 0, VK_PAUSE); }, ".\r" },
        { "the menu row",
            [&] {
                WinPostMsg(
                    hwndView, WM_COMMAND, MPFROMSHORT(IDM_SENDFILE), MPFROM2SHORT(CMDSRC_MENU, 0));
                Pump();
            },
            "" },
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog(hwndView);
        ASSERT_TRUE(SendFileFrom(app.get(), File("cmds.txt", "Y\nV\nL 3\n").c_str()));
        EXPECT_EQ(NextLine(), "Y\r");
        c.stop();
        EXPECT_FALSE(SendingFile());
        EXPECT_TRUE(WaitRow("[file stopped: 1 of 3 lines sent, 0 without answer]"));
        EXPECT_EQ(Wire(4096, 300ms), c.wire);
        // Neither the prompt nor the time limit brings another line.
        peer.send("]");
        EXPECT_EQ(WireWhilePumping(2500ms), "");
        EXPECT_EQ(Status().find("sending file"), std::string::npos) << Status();
        EXPECT_EQ(RowsWith("[file:"), 0);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SendFile, AFailedWriteStopsItWithOneBox)
{
    Start();
    ASSERT_TRUE(SendFileFrom(app.get(), File("cmds.txt", "Y\nV\nL 3\n").c_str()));
    EXPECT_EQ(NextLine(), "Y\r");
    DisconnectLink(app.get());
    // No prompt can come now: the second line goes out after the limit, and fails.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !SendingFile(); }, 5s));
    testsupport::PumpFor(2500ms);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("The file stopped at its command 2 of 3: 2 lines were not sent"),
        std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(RowsWith("[file stopped: 1 of 3 lines sent, 1 without answer]"), 1);
}

// pelmar-sim answers every line, so the file goes out at the station's pace.
TEST_F(SendFile, TheSimulatorAnswersAFileToItsEnd)
{
    const std::string link = (dir.path() / "station").string();
    pid = testsupport::Spawn({ PELMAR_SIM_PROGRAM, "--link", link, "--quiet" });
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return std::filesystem::exists(link); }, 5s));
    SetDevice(link);
    Start();
    const auto t0 = Clock::now();
    ASSERT_TRUE(SendFileFrom(app.get(),
        File("cmds.txt", "XZzA1\r\n# P50X only from here\r\n!\r\nL 3, 64\r\nY\r\n.\r\n").c_str()));
    ASSERT_TRUE(WaitRow("[file: 5 lines sent, 0 without answer]", 5s));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
    std::printf("5 lines answered in %lld ms\n", static_cast<long long>(ms.count()));
    EXPECT_LT(ms, 4000ms) << "a line waited for the time limit";
    EXPECT_EQ(RowsWith("[no answer]"), 0);
    // The init string's line switched the station to P50X only: every later line was a command.
    EXPECT_EQ(RowsWith("Syntax Error"), 0);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
