// Starting, restarting and stopping the link on real pseudo-terminals, with the reader filing
// what arrives into the log and the init string posted to a recording window.
#include "serial/link.h"

#include "base/appdata.h"
#include "link_fixture.h"
#include "platform/dos/dosdevice.h"
#include "platform/dos/dosthread.h"
#include "platform/pm/pmwin.h"
#include "seams/dostest.h"
#include "serial/linkstate.h"
#include "serial/port.h"
#include "support/tempdir.h"
#include "view/logbuffer.h"
#include "view/recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using linktest::IsOpen;
using linktest::Link;
using testsupport::PumpFor;
using testsupport::PumpUntil;

TEST_F(Link, ReceivedBytesReachTheLog)
{
    ASSERT_EQ(StartLink(&app), 1u);
    EXPECT_NE(app.hCom, 0u);
    EXPECT_NE(app.tidReader.load(), TID_NONE);
    EXPECT_EQ(pty.line().ulRate, 19200u) << "the line was configured";
    pty.send("XZzA1 ok\r");
    ASSERT_TRUE(WaitForRows(1));
    EXPECT_EQ(Row(0), "XZzA1 ok");
    EXPECT_TRUE(boxes.empty());
}

struct InitCase {
    const char* name;
    std::string init;
    std::vector<MPARAM> chars;
};

void PrintTo(const InitCase& c, std::ostream* os)
{
    *os << c.name;
}

class InitString : public Link, public ::testing::WithParamInterface<InitCase> { };

TEST_P(InitString, IsPostedAsTypedCharactersEndingInCr)
{
    const InitCase& c = GetParam();
    SetInitString(c.init);
    ASSERT_EQ(StartLink(&app), 1u);
    PumpUntil([&] { return messages.only(WM_CHAR).size() >= c.chars.size(); }, 2s);
    PumpFor(50ms);
    std::vector<MPARAM> got;
    for (const testsupport::RecordedMsg& m : messages.only(WM_CHAR)) {
        EXPECT_EQ(m.mp1, MPARAM(KC_CHAR));
        got.push_back(m.mp2);
    }
    EXPECT_EQ(got, c.chars);
}

INSTANTIATE_TEST_SUITE_P(Cases, InitString,
    ::testing::Values(InitCase { "Default", "XZzA1", { 'X', 'Z', 'z', 'A', '1', 0x0D } },
        InitCase { "Empty", "", {} },
        InitCase { "HighBytesAreNotSignExtended", "\x80\xff", { 128, 255, 0x0D } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Link, ARegularFileStartsTheReaderWithoutConfiguration)
{
    char achName[] = "/tmp/pelmar-link-XXXXXX";
    int fd = ::mkstemp(achName);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "from a file\r", 12), 12);
    ::close(fd);
    SetDevice(achName);
    SetInitString("XZzA1");
    EXPECT_EQ(StartLink(&app), 1u);
    ASSERT_TRUE(WaitForRows(1));
    EXPECT_EQ(Row(0), "from a file");
    PumpFor(50ms);
    EXPECT_TRUE(messages.only(WM_CHAR).empty()) << "no init string";
    EXPECT_TRUE(Records().empty()) << "no driver request";
    EXPECT_TRUE(boxes.empty());
    StopLink(&app);
    ::unlink(achName);
}

// A file answers every read at its end with 0 bytes at once. The reader waits out the rest of
// the read time-out (about 1 s) before it reads again, and a stop still ends that wait at once.
TEST_F(Link, AnEmptyReadIsWaitedOutAndAStopEndsTheWait)
{
    testsupport::TempDir tmp { "pelmar-link" };
    const std::string file = (tmp.path() / "device").string();
    testsupport::WriteFile(file, "x\r");
    SetDevice(file);
    struct Read {
        ULONG cb;
        std::chrono::steady_clock::time_point time;
    };
    std::mutex mutex;
    std::vector<Read> reads;
    DosTestSetReadObserver([&](HFILE, APIRET rc, ULONG cb) {
        std::lock_guard lock(mutex);
        if (rc == NO_ERROR)
            reads.push_back({ cb, std::chrono::steady_clock::now() });
    });
    auto Reads = [&] {
        std::lock_guard lock(mutex);
        return reads;
    };
    ASSERT_EQ(StartLink(&app), 1u);
    ASSERT_TRUE(PumpUntil([&] { return Reads().size() >= 3; }));
    std::vector<Read> seen = Reads();
    EXPECT_EQ(seen[0].cb, 2u);
    EXPECT_EQ(seen[1].cb, 0u);
    EXPECT_EQ(seen[2].cb, 0u);
    EXPECT_GE(seen[2].time - seen[1].time, 900ms) << "the empty read was read again at once";

    StopLink(&app);
    const auto stopped = std::chrono::steady_clock::now();
    seen = Reads();
    EXPECT_LT(stopped - seen.back().time, 900ms) << "the stop waited for the time-out";
    EXPECT_TRUE(boxes.empty());
}

// The stop step closes the handle; the reader's pending read must end at once, not after the
// read time-out, which is set to a minute here so that waiting for it cannot pass.
TEST_F(Link, ARestartStopsTheReaderAndReopensTheSameDeviceAtOnce)
{
    ASSERT_EQ(StartLink(&app), 1u);
    const HFILE hfOld = app.hCom;
    const TID tidOld = app.tidReader;
    BYTE ab[12] = {};
    ASSERT_EQ(
        DosDevIOCtl(hfOld, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, ab, 12, nullptr),
        0u);
    ab[2] = BYTE(6000 & 0xFF);
    ab[3] = BYTE(6000 >> 8);
    ASSERT_EQ(
        DosDevIOCtl(hfOld, IOCTL_ASYNC, ASYNC_SETDCBINFO, ab, 12, nullptr, nullptr, 0, nullptr),
        0u);
    pty.send("one\r"); // ends the read begun with the old time-out
    ASSERT_TRUE(WaitForRows(1));

    ClearRecords();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StartLink(&app), 1u);
    const std::vector<DosIoctlRecord> sent = Records();
    ASSERT_FALSE(sent.empty());
    const auto restart = sent.front().time - start; // the first request goes to the new handle
    std::cout << "stop and reopen took "
              << std::chrono::duration_cast<std::chrono::microseconds>(restart).count() << " us\n";
    EXPECT_LT(restart, 10s); // a tenth of the read's time-out, with room for a loaded machine
    EXPECT_NE(app.hCom, hfOld);
    EXPECT_FALSE(IsOpen(hfOld));
    TID tid = tidOld;
    EXPECT_EQ(DosWaitThread(&tid, DCWW_NOWAIT), 0u) << "the old reader has ended";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Link, AFailedThreadStartLeavesAHandleTheNextStartCloses)
{
    app.hCom = OpenPort(&app);
    ASSERT_NE(app.hCom, HFILE_INVALID);
    app.tidReader = TID_FAILED;
    const HFILE hfOld = app.hCom;
    EXPECT_EQ(StartLink(&app), 1u);
    EXPECT_FALSE(IsOpen(hfOld));
    EXPECT_NE(app.tidReader.load(), TID_FAILED);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Link, AFailedOpenAfterARunningReaderLeavesNoLink)
{
    ASSERT_EQ(StartLink(&app), 1u);
    TID tidOld = app.tidReader;
    SetDevice("ttyPelmarMissing");
    EXPECT_EQ(StartLink(&app), 0u);
    EXPECT_EQ(app.hCom, 0u);
    EXPECT_EQ(app.tidReader.load(), TID_NONE);
    EXPECT_EQ(DosWaitThread(&tidOld, DCWW_NOWAIT), 0u);
    EXPECT_EQ(Texts(),
        std::vector<std::string> { "Couldn't open 'ttyPelmarMissing'\n"
                                   "No such device: is the adapter plugged in?" });
}

TEST_F(Link, StopLinkClosesAndWaitsForTheReader)
{
    ASSERT_EQ(StartLink(&app), 1u);
    const HFILE hfOld = app.hCom;
    TID tidOld = app.tidReader;
    StopLink(&app);
    EXPECT_EQ(app.hCom, 0u);
    EXPECT_EQ(app.tidReader.load(), TID_NONE);
    EXPECT_FALSE(IsOpen(hfOld));
    EXPECT_EQ(DosWaitThread(&tidOld, DCWW_NOWAIT), 0u);
    StopLink(&app); // nothing left to stop
}

namespace {

std::string FloodLine(unsigned n)
{
    char ach[64];
    std::snprintf(ach, sizeof ach, "L%06u-abcdefghijklmnopqrstuvwxyz0123456789", n);
    return ach;
}

// Every line is one the station sent, or the mark, or a piece of a line next to the mark: the
// head of the line the flush cut, or the tail after it. Returns the marks seen.
size_t ExpectNoSplicedLine(const std::vector<std::string>& lines, const char* where)
{
    const auto whole = [](const std::string& line) {
        unsigned n = 0;
        return std::sscanf(line.c_str(), "L%6u-", &n) == 1 && line == FloodLine(n);
    };
    size_t cMarks = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == INPUT_DISCARDED) {
            ++cMarks;
            continue;
        }
        const bool fNextToMark = (i > 0 && lines[i - 1] == INPUT_DISCARDED)
            || (i + 1 < lines.size() && lines[i + 1] == INPUT_DISCARDED);
        EXPECT_TRUE(whole(lines[i]) || fNextToMark)
            << where << ": line " << i << " looks like one the station sent: " << lines[i];
    }
    return cMarks;
}

} // namespace

// The input flush that ends a break throws away what waits in the device's queue, usually the
// middle of a line, while the reader goes on reading: the head of one line met the tail of
// another, in the log and in the recording, and looked like a line the station sent.
TEST_F(Link, TheFlushAfterABreakMarksWhereItCutTheStationsText)
{
    ResizeLog(&app, LOG_LINES_MAX, 100);
    testsupport::TempDir tmp { "pelmar-flush" };
    const std::string path = (tmp.path() / "rec.log").string();
    HFILE hf = 0;
    ULONG ulAction = 0;
    ASSERT_EQ(DosOpen(path.c_str(), &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                  OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
        0u);
    StartRecorder(hf, false, 100, 0);
    ASSERT_EQ(StartLink(&app), 1u);
    ClearRecords();

    // The station talks from the end of the break on, and floods from shortly before the flush
    // (600 ms later) until the break is over, faster than the reader takes it.
    std::atomic<bool> fStop { false };
    unsigned cLines = 0;
    std::thread station([&] {
        const auto breakOff = [&] {
            for (const DosIoctlRecord& r : Records())
                if (r.category == IOCTL_ASYNC && r.function == ASYNC_SETBREAKOFF)
                    return true;
            return false;
        };
        while (!fStop && !breakOff())
            std::this_thread::sleep_for(1ms);
        const auto tFlood = std::chrono::steady_clock::now() + 530ms;
        while (!fStop) {
            std::string block;
            for (int i = 0; i < 20; ++i)
                block += FloodLine(cLines++) + "\r";
            pty.send(block);
            if (std::chrono::steady_clock::now() < tFlood)
                std::this_thread::sleep_for(1ms);
        }
    });
    SendBreak(&app);
    fStop = true;
    station.join();
    // The read under way at the flush is dropped whole: what the station sent after it may all
    // have gone into that one read (a loaded machine may not run the station in between), so a
    // last block, longer than a read, ends the flood.
    std::string block;
    for (int i = 0; i < 20; ++i)
        block += FloodLine(cLines++) + "\r";
    pty.send(block);
    const std::string last = FloodLine(cLines - 1);
    ASSERT_TRUE(PumpUntil([&] { return Row(QueryLogCursor().ulRow - 1) == last; }, 10s))
        << "the reader did not file the last line";
    EXPECT_EQ(StopRecorder(), 0u);
    std::printf("[ %u lines sent ]\n", cLines);

    std::vector<std::string> rows;
    for (ULONG row = 0; row < QueryLogCursor().ulRow; ++row)
        if (std::string text = Row(row); !text.empty())
            rows.push_back(text);
    std::vector<std::string> recorded;
    std::istringstream in(testsupport::ReadFile(path));
    for (std::string line; std::getline(in, line);)
        recorded.push_back(line);
    ASSERT_GT(recorded.size(), 1u);
    ExpectNoSplicedLine(rows, "log");
    EXPECT_EQ(ExpectNoSplicedLine(recorded, "recording"), 1u) << "one mark where the flush cut";
}
