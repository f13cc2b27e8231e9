// Answer times on a real pseudo-terminal: the status line shows the time from a command's CR to
// the ']' that ends its reply, the replies answering the commands in order; a command without a
// ']' within 2 s gets "[no answer]" once; a ']' with nothing outstanding changes nothing. The
// simulator with a delay gives a known time.
#include "client_fixture.h"

#include "support/process.h"
#include "ui/commands.h"
#include "ui/record.h"
#include "ui/statusline.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

class AnswerTime : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        app->fStatusLine = 1;
        ASSERT_TRUE(CreateStatusLine(app.get()));
    }
    void TearDown() override
    {
        DestroyStatusLine();
        ClientFixture::TearDown();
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

    // The answer time the status line shows, or -1.
    long Shown() const
    {
        const std::string text = Status();
        const size_t i = text.find("answer ");
        return i == std::string::npos ? -1 : std::stol(text.substr(i + 7));
    }

    long WaitShown(long msNot = -1)
    {
        testsupport::PumpUntil([&] { return Shown() != msNot; }, 3s);
        return Shown();
    }

    int NoAnswerRows() const
    {
        int n = 0;
        for (ULONG r = 0; r < 200; ++r)
            n += Row(r) == "[no answer]";
        return n;
    }

    // A command typed and taken by the station, which does not answer it here.
    void Command(std::string_view line)
    {
        Type(std::string(line) + "\r");
        EXPECT_EQ(Wire(line.size() + 1, 500ms), std::string(line) + "\r");
    }
};

TEST_F(AnswerTime, ACommandWithoutAPromptWithinTwoSecondsIsMarkedOnce)
{
    Start();
    const auto t0 = Clock::now();
    Command("V");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return NoAnswerRows() > 0; }, 5s));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
    std::printf("[no answer] after %lld ms\n", static_cast<long long>(ms.count()));
    EXPECT_GE(ms, 1900ms);
    testsupport::PumpFor(2500ms);
    EXPECT_EQ(NoAnswerRows(), 1);
    EXPECT_EQ(Shown(), -1) << Status();
    EXPECT_TRUE(boxes.empty());
}

// The break resets the station, which then answers nothing sent before it, nor does a link the
// user closed; the init string goes to whatever peer a link start finds, and its wait ends
// without a word as it always did.
TEST_F(AnswerTime, LinesGivenUpWithoutAMark)
{
    struct Case {
        const char* name;
        std::function<void()> send;
    };
    const Case cases[] = {
        { "a command before a break",
            [&] {
                Command("V");
                Key(KC_VIRTUALKEY, 0, VK_ESC);
                EXPECT_TRUE(testsupport::PumpUntil([&] { return Row(1) == "[break]"; }, 3s))
                    << Row(1);
            } },
        { "the init string",
            [&] {
                SetInitString("XZzA1");
                PostInitString(app.get());
                testsupport::PumpFor(100ms);
                EXPECT_EQ(Wire(), "XZzA1\r");
            } },
        // Last: the link stays closed.
        { "a command before Disconnect",
            [&] {
                Command("V");
                WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_DISCONNECT), 0);
                ASSERT_TRUE(testsupport::PumpUntil(
                    [&] { return Status().find("disconnected") != std::string::npos; }, 3s))
                    << Status();
            } },
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog(hwndView);
        c.send();
        testsupport::PumpFor(2500ms);
        EXPECT_EQ(NoAnswerRows(), 0);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AnswerTime, APromptWithNothingOutstandingChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    const Case cases[] = {
        { "before any command", [] {} },
        { "after the command's own answer",
            [&] {
                Command("Y");
                peer.send("Power On\r]");
                ASSERT_GE(WaitShown(), 0) << Status();
            } },
        { "after a command given up",
            [&] {
                Command("V");
                ASSERT_TRUE(testsupport::PumpUntil([&] { return NoAnswerRows() > 0; }, 5s));
            } },
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const std::string status = Status();
        const int cNoAnswer = NoAnswerRows();
        peer.send("]");
        testsupport::PumpFor(300ms);
        EXPECT_EQ(Status(), status);
        EXPECT_EQ(NoAnswerRows(), cNoAnswer);
    }
    // And a command after them is timed from its own CR, not from a stray prompt.
    Command("Y");
    testsupport::PumpFor(400ms);
    peer.send("]");
    const long ms = WaitShown(Shown());
    std::printf("answer %ld ms\n", ms);
    EXPECT_GE(ms, 400);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AnswerTime, TwoCommandsInARowAreAnsweredInOrder)
{
    Start();
    Command("V");
    testsupport::PumpFor(1000ms);
    Command("Y");
    // The first ']' answers V, a second old; the second answers Y, sent just now.
    peer.send("Pelmar-Sim 1.0\r]");
    const long msFirst = WaitShown();
    testsupport::PumpFor(200ms);
    peer.send("Power On\r]");
    const long msSecond = WaitShown(msFirst);
    std::printf("answers %ld ms and %ld ms\n", msFirst, msSecond);
    EXPECT_GE(msFirst, 1000);
    EXPECT_GE(msSecond, 200);
    EXPECT_LT(msSecond, 1000) << "the second prompt was taken for the first command";
    testsupport::PumpFor(2500ms);
    EXPECT_EQ(NoAnswerRows(), 0);
    EXPECT_TRUE(boxes.empty());
}

// Prompts that the reader takes while the window thread is busy are told of together: each
// answers its command, and the last one's time is from its own block.
TEST_F(AnswerTime, PromptsReadWhileTheWindowIsBusyAnswerTheirCommands)
{
    Start();
    Command("V");
    Command("Y");
    const auto tSent = Clock::now();
    peer.send("Pelmar-Sim 1.0\r]");
    std::this_thread::sleep_for(200ms);
    peer.send("Power On\r]");
    const auto tLast = Clock::now();
    std::this_thread::sleep_for(200ms);
    testsupport::PumpFor(300ms);
    const long ms = Shown();
    const auto msLast = std::chrono::duration_cast<std::chrono::milliseconds>(tLast - tSent);
    std::printf("answer %ld ms, the last prompt sent %lld ms after Y\n", ms,
        static_cast<long long>(msLast.count()));
    EXPECT_GE(ms, msLast.count() - 10) << "timed from the first block, not the last";
    testsupport::PumpFor(2500ms);
    EXPECT_EQ(NoAnswerRows(), 0);
    EXPECT_TRUE(boxes.empty());
}

// With time stamps the recording's line that ends in the prompt carries the answer time; the
// recording without them keeps the station's text as it came.
TEST_F(AnswerTime, TheRecordingWithTimeStampsCarriesItOnTheReplysLastLine)
{
    Start();
    for (bool fTimeStamps : { true, false }) {
        SCOPED_TRACE(fTimeStamps ? "time stamps" : "no time stamps");
        const std::string path
            = (dir.path() / (fTimeStamps ? "stamped.log" : "plain.log")).string();
        ASSERT_EQ(RecordTo(app.get(), path.c_str(), fTimeStamps), 0u);
        Command("Y");
        testsupport::PumpFor(300ms);
        const long msBefore = Shown();
        peer.send("Power On\r]");
        const long ms = WaitShown(msBefore);
        Command("V");
        testsupport::PumpFor(100ms);
        peer.send("]");
        const long msSecond = WaitShown(ms);
        StopRecordingByUser(app.get());
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(fTimeStamps ? line.substr(line.find(' ') + 1) : line);
        auto prompt = [&](long msAnswer) {
            return fTimeStamps ? "] [answer " + std::to_string(msAnswer) + " ms]" : "]";
        };
        EXPECT_EQ(lines,
            (std::vector<std::string> {
                "[sent] Y", "Power On", prompt(ms), "[sent] V", prompt(msSecond) }));
    }
    EXPECT_TRUE(boxes.empty());
}

// pelmar-sim on a pseudo-terminal of its own, reached through a link in the test's folder.
class AnswerTimeSim : public AnswerTime {
protected:
    void TearDown() override
    {
        AnswerTime::TearDown();
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            testsupport::WaitForExit(pid, &status, 5s);
        }
    }
    void StartSim(int msDelay)
    {
        pid = testsupport::Spawn(
            { PELMAR_SIM_PROGRAM, "--link", link, "--quiet", "--delay", std::to_string(msDelay) });
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return std::filesystem::exists(link); }, 5s));
        SetDevice(link);
    }
    const std::string link = (dir.path() / "station").string();
    pid_t pid = -1;
};

TEST_F(AnswerTimeSim, TheSimulatorsDelayIsTheAnswerTime)
{
    int cSwallowed = 0;
    for (int msDelay : { 0, 300, 1200 }) {
        SCOPED_TRACE(msDelay);
        StartSim(msDelay);
        Start();
        const long msBefore = Shown();
        long ms = msBefore;
        // With its lead-in: the station starts in mixed mode, and no init string was sent. On a
        // loaded machine the simulator may take the start's break only after the line, and a
        // break empties its input: such a line gets its mark, and is typed once more.
        for (int iTry = 0; iTry < 3 && ms == msBefore; ++iTry) {
            const int cMarks = NoAnswerRows();
            Type("XY\r");
            testsupport::PumpUntil(
                [&] { return Shown() != msBefore || NoAnswerRows() > cMarks; }, 5s);
            ms = Shown();
            cSwallowed += ms == msBefore;
        }
        // A frame's tolerance and then some: a slow machine may be late, never early.
        std::printf("delay %d ms: answer %ld ms\n", msDelay, ms);
        EXPECT_GE(ms, msDelay) << Status();
        EXPECT_LE(ms, msDelay + 500) << Status();
        StopLink(app.get());
        kill(pid, SIGTERM);
        int status = 0;
        testsupport::WaitForExit(pid, &status, 5s);
        pid = -1;
    }
    std::printf("lines the simulator's break took: %d\n", cSwallowed);
    EXPECT_EQ(NoAnswerRows(), cSwallowed);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
