// How wait-for-something reads hand a trickle over: at the display's next frame, on real
// pseudo-terminals. Each test publishes a frame period of its own, long enough that a read
// handed over at once and one that waits for the frame cannot be mistaken for each other on a
// busy machine.
#include "platform/dos/dosdevice.h"
#include "platform/internal/dosframe.h"
#include "support/pty.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using testsupport::PtyPair;
using testsupport::WaitUntil;
using Clock = std::chrono::steady_clock;

namespace {

class Trickle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ULONG ulAction = 0;
        ASSERT_EQ(DosOpen(pty.slavePath().c_str(), &hf, &ulAction, 0, FILE_NORMAL,
                      OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr),
            0u);
        SetMode(MODE_WAIT_READ_TIMEOUT);
    }

    void TearDown() override
    {
        if (hf)
            DosClose(hf);
        dosframe::FramePresented(Clock::time_point(), dosframe::DEFAULT_PERIOD);
    }

    // A minute's read time-out, so that only the gathering can end a read without bytes.
    void SetMode(BYTE fbMode)
    {
        BYTE ab[12] = {};
        ASSERT_EQ(
            DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, ab, 12, nullptr),
            0u);
        DCBINFO dcb;
        std::memcpy(&dcb, ab, sizeof dcb);
        dcb.usReadTimeout = 6000;
        dcb.fbTimeout = fbMode;
        ASSERT_EQ(DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_SETDCBINFO, &dcb, sizeof dcb, nullptr, nullptr,
                      0, nullptr),
            0u);
    }

    // One read; *pt is when it returned.
    std::string Read(Clock::time_point* pt = nullptr)
    {
        char ach[256];
        ULONG cb = 0;
        EXPECT_EQ(DosRead(hf, ach, sizeof ach, &cb), 0u);
        if (pt)
            *pt = Clock::now();
        return std::string(ach, cb);
    }

    // The line's first byte after a long quiet, handed over at once: the reads that follow
    // count as a trickle.
    Clock::time_point BeginTrickle()
    {
        pty.send("a");
        Clock::time_point t;
        EXPECT_EQ(Read(&t), "a");
        return t;
    }

    PtyPair pty;
    HFILE hf = 0;
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

TEST_F(Trickle, ALinesFirstByteAfterAQuietIsHandedOverAtOnce)
{
    dosframe::FramePresented(Clock::now(), 400ms);
    BeginTrickle();
    // Quiet for more than a frame; the screen has just shown something else.
    std::this_thread::sleep_for(450ms);
    dosframe::FramePresented(Clock::now(), 400ms);
    const auto sent = Clock::now();
    pty.send("b");
    Clock::time_point t;
    EXPECT_EQ(Read(&t), "b");
    EXPECT_LT(Ms(t - sent), 200) << "the byte waited for the frame";
}

// The frame's time counts, not a fixed wait: a frame presented while the read waits (the one
// that shows the last hand-over) puts the next hand-over a period after that frame.
TEST_F(Trickle, BytesInAStreamWaitForTheFrameAfterTheOneThatShowedTheLast)
{
    dosframe::FramePresented(Clock::time_point(), 200ms);
    const auto tFirst = BeginTrickle();
    pty.send("b");
    Clock::time_point t;
    std::string got;
    std::thread reader([&] { got = Read(&t); });
    std::this_thread::sleep_for(80ms);
    const auto tFrame = Clock::now();
    dosframe::FramePresented(tFrame, 200ms);
    reader.join();
    EXPECT_EQ(got, "b");
    EXPECT_GE(Ms(t - tFrame), 195) << "handed over " << Ms(t - tFirst) << " ms after the first";
    EXPECT_LT(Ms(t - tFirst), 400);
}

// A window that keeps presenting frames for other reasons cannot keep moving the hand-over on:
// it comes two periods after the last at the latest.
TEST_F(Trickle, FramesWithoutEndStillLetTheStreamThroughWithinTwoPeriods)
{
    dosframe::FramePresented(Clock::now(), 200ms);
    std::atomic<bool> fStop { false };
    std::thread window([&] {
        while (!fStop) {
            dosframe::FramePresented(Clock::now(), 200ms);
            std::this_thread::sleep_for(20ms);
        }
    });
    const auto tFirst = BeginTrickle();
    pty.send("b");
    Clock::time_point t;
    EXPECT_EQ(Read(&t), "b");
    fStop = true;
    window.join();
    EXPECT_GE(Ms(t - tFirst), 395);
    EXPECT_LT(Ms(t - tFirst), 400 + 200);
}

// Bytes every 2 ms for a second, at 20 frames a second: about 20 hand-overs, never more than
// one a frame (a fixed gathering of two frames would give half as many, none 500).
TEST_F(Trickle, AStreamIsHandedOverOncePerFrame)
{
    dosframe::FramePresented(Clock::time_point(), 50ms);
    std::string sent;
    for (int i = 0; i < 500; ++i)
        sent += char('a' + i % 26);
    std::thread peer([&] {
        const auto start = Clock::now();
        for (size_t i = 0; i < sent.size(); ++i) {
            std::this_thread::sleep_until(start + i * 2ms);
            pty.send(sent.substr(i, 1));
        }
    });
    const auto start = Clock::now();
    std::string got;
    int cReads = 0;
    while (got.size() < sent.size() && Clock::now() - start < 10s) {
        got += Read();
        ++cReads;
    }
    const auto elapsed = Clock::now() - start;
    peer.join();
    EXPECT_EQ(got, sent);
    EXPECT_LE(cReads, elapsed / 50ms + 2) << "in " << Ms(elapsed) << " ms";
    EXPECT_GE(cReads, elapsed / 100ms + 3) << "in " << Ms(elapsed) << " ms";
}

// A read that lets a trickle gather for a long frame still ends at once when the handle is
// closed, the settings change or the line hangs up.
TEST_F(Trickle, ACloseNewSettingsOrAHangUpEndTheGatheringAtOnce)
{
    struct Case {
        const char* what;
        APIRET rcExpected;
    };
    for (const Case c : { Case { "close", ERROR_INVALID_HANDLE }, Case { "settings", NO_ERROR },
             Case { "hang-up", ERROR_READ_FAULT } }) {
        SCOPED_TRACE(c.what);
        // Each case on a pair of its own.
        if (hf)
            DosClose(hf);
        hf = 0;
        PtyPair own;
        ULONG ulAction = 0;
        ASSERT_EQ(DosOpen(own.slavePath().c_str(), &hf, &ulAction, 0, FILE_NORMAL,
                      OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr),
            0u);
        SetMode(MODE_WAIT_READ_TIMEOUT);
        dosframe::FramePresented(Clock::time_point(), 20s);
        own.send("a");
        ASSERT_EQ(Read(), "a");

        std::atomic<bool> fDone { false };
        APIRET rc = 99;
        std::thread reader([&] {
            char ach[64];
            ULONG cb = 0;
            rc = DosRead(hf, ach, sizeof ach, &cb);
            fDone = true;
        });
        std::this_thread::sleep_for(50ms); // into the gathering; if not, nothing is shown
        const std::string what = c.what;
        if (what == "close")
            DosClose(hf);
        else if (what == "settings")
            SetMode(MODE_NOWAIT_READ_TIMEOUT);
        else
            own.hangUp();
        const bool fEnded = WaitUntil([&] { return fDone.load(); }, 5s);
        EXPECT_TRUE(fEnded) << "the read went on gathering";
        if (!fEnded && what != "close")
            DosClose(hf);
        reader.join();
        EXPECT_EQ(rc, c.rcExpected);
        if (what != "close")
            DosClose(hf);
        hf = 0;
    }
}

} // namespace
