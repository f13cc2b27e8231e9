// An adapter pulled out and plugged in again, played by a pty whose peer hangs up and a new pty
// that appears under the same name (a symbolic link pointed at it).
#include "serial/reconnect.h"

#include "link_fixture.h"
#include "platform/pm/pmtimer.h"
#include "serial/link.h"
#include "serial/linkstate.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using testsupport::PumpFor;
using testsupport::PumpUntil;

namespace {

constexpr ULONG ID_CANARY = 99;

class Reconnect : public linktest::Link {
protected:
    void SetUp() override
    {
        Link::SetUp();
        device.pointTo(pty.slavePath());
        SetDevice(device.path());
    }

    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (ULONG row = 0; row < app.PresentationParameters.ulLines; ++row)
            if (std::string text = Row(row); !text.empty())
                rows.push_back(text);
        return rows;
    }
    bool LogShows(const std::string& text)
    {
        const std::vector<std::string> rows = Rows();
        return std::find(rows.begin(), rows.end(), text) != rows.end();
    }
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout = 10s)
    {
        return PumpUntil([&] { return LogShows(text); }, timeout);
    }

    // The adapter goes: the line hangs up and its node is gone. The name must lead nowhere now,
    // since another test's new pty may take over the number of this one.
    void Unplug()
    {
        pty.hangUp();
        device.pointTo(device.path() + "-unplugged");
        ASSERT_TRUE(WaitForLog("[link lost]"));
    }

    // Dispatches until the watch has tried the device at least once more: a timer of the same
    // interval, started now, ticks twice.
    void LetTheWatchTry()
    {
        const auto ticks = [&] {
            size_t c = 0;
            for (const testsupport::RecordedMsg& m : messages.only(WM_TIMER))
                c += m.mp1 == ID_CANARY;
            return c;
        };
        const size_t cBefore = ticks();
        ASSERT_EQ(WinStartTimer(hab, app.hwndClient, ID_CANARY, 1000), ID_CANARY);
        EXPECT_TRUE(PumpUntil([&] { return ticks() >= cBefore + 2; }));
        WinStopTimer(hab, app.hwndClient, ID_CANARY);
    }

    size_t InitStringsPosted() { return messages.only(WM_CHAR).size() / 6; }

    testsupport::DeviceLink device;
};

} // namespace

TEST_F(Reconnect, ALostDeviceIsTriedQuietlyUntilItIsBackAndTheLinkStartsAgain)
{
    SetInitString("XZzA1");
    ASSERT_EQ(StartLink(&app), 1u);
    pty.send("before\r");
    ASSERT_TRUE(WaitForLog("before"));

    Unplug();
    EXPECT_EQ(app.hCom, 0u) << "the lost device is still held";
    EXPECT_TRUE(LinkRetrying());
    LetTheWatchTry(); // the link points nowhere now
    EXPECT_TRUE(boxes.empty()) << "a try was reported: " << boxes.front().text;

    testsupport::PtyPair again;
    again.watchBreaks();
    device.pointTo(again.slavePath());
    ASSERT_TRUE(WaitForLog("[link restored]"));
    EXPECT_FALSE(LinkRetrying());
    EXPECT_EQ(again.waitForBreaks(1, 5s), 1) << "no break on the new line";
    EXPECT_EQ(again.line().ulRate, 19200u) << "the new line was not configured";
    EXPECT_TRUE(PumpUntil([&] { return InitStringsPosted() == 2; })) << "no init string";
    again.send("back\r");
    ASSERT_TRUE(WaitForLog("back"));
    EXPECT_EQ(
        Rows(), (std::vector<std::string> { "before", "[link lost]", "[link restored]", "back" }));
    EXPECT_TRUE(boxes.empty());
}

// An exclusive open refused because another program holds the device: not back yet.
TEST_F(Reconnect, ADeviceHeldByAnotherProgramIsNotBackYet)
{
    ASSERT_EQ(StartLink(&app), 1u);
    Unplug();
    testsupport::PtyPair again;
    const int fdOther = ::open(again.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fdOther, 0);
    ASSERT_EQ(::flock(fdOther, LOCK_EX | LOCK_NB), 0);
    device.pointTo(again.slavePath());
    LetTheWatchTry();
    EXPECT_TRUE(LinkRetrying());
    EXPECT_FALSE(LogShows("[link restored]"));
    EXPECT_TRUE(boxes.empty());

    ::close(fdOther);
    EXPECT_TRUE(WaitForLog("[link restored]"));
    EXPECT_TRUE(boxes.empty());
}

// The same device comes back at once when the hang-up was the device's own (vhangup): the
// handle of the reader that ended must not keep the exclusive open from succeeding.
TEST_F(Reconnect, AHungUpDeviceIsOpenedAgainByItself)
{
    ASSERT_EQ(StartLink(&app), 1u);
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    if (::ioctl(fd, TIOCVHANGUP) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no privilege to hang up a tty here";
    }
    ::close(fd);
    ASSERT_TRUE(WaitForLog("[link restored]"));
    pty.send("again\r");
    ASSERT_TRUE(WaitForLog("again"));
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
}

struct EndCase {
    const char* name;
    void (*end)(linktest::Link& link, const std::string& device);
};

class ReconnectEnd : public Reconnect, public ::testing::WithParamInterface<EndCase> {
public:
    // Whether this process has the device open. Its exclusive flag would not tell: tests run
    // side by side, and pseudo-terminal numbers are reused at once, so another test's link that
    // tries a number that went away may hold it.
    static bool HeldHere(const std::string& path)
    {
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
            if (std::filesystem::read_symlink(fd.path(), ec) == path)
                return true;
        return false;
    }
    static void UserStart(linktest::Link& link, const std::string& device)
    {
        auto& test = static_cast<ReconnectEnd&>(link);
        test.SetDevice("ttyPelmarMissing");
        EXPECT_EQ(StartLink(&test.app), 0u);
        EXPECT_EQ(test.boxes.size(), 1u) << "a start the user asked for says why it failed";
        test.SetDevice(device);
    }
    static void OtherName(linktest::Link& link, const std::string&)
    {
        static_cast<ReconnectEnd&>(link).SetDevice("ttyPelmarOther");
    }
};

TEST_P(ReconnectEnd, EndsTheTrying)
{
    ASSERT_EQ(StartLink(&app), 1u);
    Unplug();
    GetParam().end(*this, device.path());
    testsupport::PtyPair again;
    device.pointTo(again.slavePath());
    LetTheWatchTry();
    EXPECT_FALSE(LinkRetrying());
    EXPECT_FALSE(HeldHere(again.slavePath())) << "the device was opened again";
    EXPECT_FALSE(LogShows("[link restored]"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ReconnectEnd,
    ::testing::Values(EndCase { "AStartByTheUser", ReconnectEnd::UserStart },
        EndCase { "AnotherDeviceName", ReconnectEnd::OtherName }),
    [](const auto& info) { return std::string(info.param.name); });

// A start that comes before the watch has seen the loss closes the ended reader's handle
// itself; the loss reported for that handle is then out of date and changes nothing.
TEST_F(Reconnect, ALossReportedForAHandleReplacedSinceIsIgnored)
{
    ASSERT_EQ(StartLink(&app), 1u);
    const HFILE hfOld = app.hCom;
    pty.hangUp();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return app.tidReader.load() == TID_NONE; }));
    testsupport::PtyPair again;
    device.pointTo(again.slavePath());
    ASSERT_EQ(StartLink(&app), 1u);
    EXPECT_FALSE(linktest::IsOpen(hfOld));
    PumpFor(0ms);
    EXPECT_FALSE(LinkRetrying());
    EXPECT_FALSE(LogShows("[link lost]"));
    again.send("back\r");
    EXPECT_TRUE(WaitForLog("back"));
}

// A stop closes the handle under the reader; that is no loss.
TEST_F(Reconnect, AStopIsNoLoss)
{
    ASSERT_EQ(StartLink(&app), 1u);
    StopLink(&app);
    PumpFor(0ms);
    EXPECT_FALSE(LinkRetrying());
    EXPECT_TRUE(Rows().empty());
}
