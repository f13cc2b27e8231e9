// The status line: its text for line settings and link states, the CTS line through the modem
// input request (a pty has no modem lines, so the device layer's test seam reports them), and
// how often it asks: ten times a second at most while connected, never otherwise.
#include "client_fixture.h"

#include "platform/dos/dosdevice.h"
#include "platform/dos/dosmodem.h"
#include "seams/dostest.h"
#include "seams/pmqt.h"
#include "seams/pmtest.h"
#include "serial/linkstate.h"
#include "serial/reconnect.h"
#include "support/modembus.h"
#include "support/netpeer.h"
#include "support/tempdir.h"
#include "ui/commands.h"
#include "ui/record.h"
#include "ui/statusline.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTimer>
#include <QToolTip>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

// This test calls StatusLineText with made-up facts, so it needs no window, port or timer.
// StatusFacts is filled by position: device, speed, line control, handshake, link state, error,
// CTS, open running, recording path, answer time, line sent, lines in total, ModemManager finding.
// A row that ends early leaves the rest at their defaults, so a field added in the middle would
// shift the values of the longer rows.
TEST(StatusLineText, ShowsTheDeviceTheLineAndTheLinksState)
{
    struct Case {
        const char* name;
        StatusFacts facts;
        const char* text;
    };
    const LINESPEED s19200 { 19200, 0 };
    // The fields used are data bits, parity and stop bits, as codes rather than counts. Stop code
    // 0 shows as 1, 1 as 1.5 and 2 as 2, so { 8, 0, 2, 0 } reads 8N2 while { 7, 2, 0, 0 } reads
    // 7E1 and { 5, 3, 1, 0 } reads 5M1.5.
    const LINECONTROL l8N2 { 8, 0, 2, 0 };
    // Either of the first two fields is enough for "RTS/CTS": this one sets the first, the
    // /dev/ttyUSB0 row below sets only the second with { 0, 1, 0, 1, 1 }. With both at 0, as in
    // the next constant, the text is "no handshake".
    const DCBPARAMETERS cts { 1, 0, 1, 8, 16 };
    const DCBPARAMETERS none { 0, 0, 1, 8, 16 };
    // The expected texts are bytes of the PC code page, where \xB3 is the vertical bar between the
    // parts and \xC4 the dash. A hex escape swallows any hex digits that follow it, so the space
    // after each one has to stay. Several rows set facts that must not show, such as CTS on a lost
    // link or an old error while an open is running.
    const Case cases[] = {
        { "connected, CTS not reported", { "COM2", s19200, l8N2, cts, LinkState::Connected, 0, -1 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 connected" },
        { "CTS on", { "COM2", s19200, l8N2, cts, LinkState::Connected, 0, 1 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 connected \xB3 CTS on" },
        { "CTS off", { "COM2", s19200, l8N2, cts, LinkState::Connected, 0, 0 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 connected \xB3 CTS off \xC4 the station is busy" },
        { "RTS input handshake alone",
            { "/dev/ttyUSB0", { 115200, 0 }, { 7, 2, 0, 0 }, { 0, 1, 0, 1, 1 },
                LinkState::Connected, 0, -1 },
            "/dev/ttyUSB0 \xB3 115200 7E1, RTS/CTS \xB3 connected" },
        { "no handshake, odd, mark, 1.5 stop bits",
            { "COM1", { 2400, 0 }, { 5, 3, 1, 0 }, none, LinkState::Connected, 0, -1 },
            "COM1 \xB3 2400 5M1.5, no handshake \xB3 connected" },
        { "space parity",
            { "COM1", { 9600, 0 }, { 8, 4, 0, 0 }, none, LinkState::Connected, 0, -1 },
            "COM1 \xB3 9600 8S1, no handshake \xB3 connected" },
        { "lost: CTS is not shown", { "COM2", s19200, l8N2, cts, LinkState::Retrying, 0, 0 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 lost \xC4 trying again" },
        { "disconnected", { "COM2", s19200, l8N2, cts, LinkState::Disconnected, 0, 1 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 disconnected" },
        { "in use", { "COM2", s19200, l8N2, cts, LinkState::NotOpen, ERROR_SHARING_VIOLATION, -1 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 not open: in use by another program" },
        { "in use by ModemManager: one of its modems has the port",
            { "COM2", s19200, l8N2, cts, LinkState::NotOpen, ERROR_SHARING_VIOLATION, -1, false, "",
                -1, 0, 0, MMHOLD_MODEM },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 not open: in use by ModemManager" },
        { "in use by ModemManager: its process seen",
            { "COM2", s19200, l8N2, cts, LinkState::NotOpen, ERROR_SHARING_VIOLATION, -1, false, "",
                -1, 0, 0, MMHOLD_PROCESS },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 not open: in use by ModemManager" },
        { "in use, a USB adapter ModemManager may probe",
            { "/dev/ttyUSB0", s19200, l8N2, cts, LinkState::NotOpen, ERROR_SHARING_VIOLATION, -1,
                false, "", -1, 0, 0, MMHOLD_PERHAPS },
            "/dev/ttyUSB0 \xB3 19200 8N2, RTS/CTS \xB3 not open: in use by another program, "
            "perhaps ModemManager" },
        { "what was found of ModemManager names only a port in use",
            { "COM9", s19200, l8N2, cts, LinkState::NotOpen, ERROR_PATH_NOT_FOUND, -1, false, "",
                -1, 0, 0, MMHOLD_MODEM },
            "COM9 \xB3 19200 8N2, RTS/CTS \xB3 not open: no such device" },
        { "missing", { "COM9", s19200, l8N2, cts, LinkState::NotOpen, ERROR_PATH_NOT_FOUND, -1 },
            "COM9 \xB3 19200 8N2, RTS/CTS \xB3 not open: no such device" },
        { "no permission",
            { "COM2", s19200, l8N2, cts, LinkState::NotOpen, ERROR_ACCESS_DENIED, -1 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 not open: no permission" },
        { "another error", { "COM2", s19200, l8N2, cts, LinkState::NotOpen, 31, -1 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 not open: error 31" },
        { "no device", { "", s19200, l8N2, cts, LinkState::NotOpen, ERROR_FILE_NOT_FOUND, -1 },
            "(no device) \xB3 19200 8N2, RTS/CTS \xB3 not open: no device set" },
        { "a directory", { "/dev", s19200, l8N2, cts, LinkState::NotOpen, ERROR_DIRECTORY, -1 },
            "/dev \xB3 19200 8N2, RTS/CTS \xB3 not open: a directory" },
        { "an open running: not the last open's error",
            { "COM2", s19200, l8N2, cts, LinkState::NotOpen, ERROR_CONNECTION_REFUSED, -1, true },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 connecting..." },
        { "a lost port's try running",
            { "COM2", s19200, l8N2, cts, LinkState::Retrying, ERROR_TIMEOUT, -1, true },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 lost \xC4 connecting..." },
        { "recording",
            { "COM2", s19200, l8N2, cts, LinkState::Connected, 0, 1, false,
                "/home/u/logs/session.log" },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 connected \xB3 CTS on \xB3 recording: session.log" },
        { "recording while not open",
            { "COM9", s19200, l8N2, cts, LinkState::NotOpen, ERROR_PATH_NOT_FOUND, -1, false,
                "rec.log" },
            "COM9 \xB3 19200 8N2, RTS/CTS \xB3 not open: no such device \xB3 recording: rec.log" },
        { "an answer time after the recording",
            { "COM2", s19200, l8N2, cts, LinkState::Connected, 0, -1, false, "rec.log", 42 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 connected \xB3 recording: rec.log "
            "\xB3 answer 42 ms" },
        { "an answer of no time at all",
            { "COM2", s19200, l8N2, cts, LinkState::Connected, 0, -1, false, "", 0 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 connected \xB3 answer 0 ms" },
        { "a file being sent between the recording and the answer time",
            { "COM2", s19200, l8N2, cts, LinkState::Connected, 0, -1, false, "rec.log", 42, 12,
                40 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 connected \xB3 recording: rec.log "
            "\xB3 sending file: line 12 of 40 \xB3 answer 42 ms" },
    };
    // The whole line is compared, so a part too many fails as surely as a missing one. EXPECT lets
    // the remaining rows run after a failure, and the name tells which row it was.
    for (const Case& c : cases)
        EXPECT_EQ(StatusLineText(c.facts), c.text) << c.name;
}

// A network port's failures in the words of the message boxes, never a bare number.
TEST(StatusLineText, NetworkFailuresHaveTheBoxesWords)
{
    struct Case {
        APIRET rc;
        const char* word;
    };
    // Two codes share a wording on purpose of the table: an unreachable host and an unreachable
    // network both read "host unreachable".
    const Case cases[] = {
        { ERROR_CONNECTION_REFUSED, "refused" },
        { ERROR_BAD_NETPATH, "unknown host" },
        { ERROR_TIMEOUT, "no answer" },
        { ERROR_HOST_UNREACHABLE, "host unreachable" },
        { ERROR_NETWORK_UNREACHABLE, "host unreachable" },
        { ERROR_BAD_NET_RESP, "not RFC 2217" },
        { ERROR_INVALID_NAME, "not a network name" },
        { ERROR_NOT_TELNET, "not Telnet" },
        { ERROR_CONNECTION_CLOSED, "closed by the server" },
        { ERROR_CONNECTION_RESET, "reset by the server" },
        { ERROR_NAME_SERVER_TIMEOUT, "no name server" },
    };
    for (const Case& c : cases) {
        const StatusFacts facts { "rfc2217://pi:2000", { 19200, 0 }, { 8, 0, 2, 0 }, {},
            LinkState::NotOpen, c.rc, -1 };
        EXPECT_EQ(StatusLineText(facts),
            std::string("rfc2217://pi:2000 \xB3 19200 8N2, no handshake \xB3 not open: ") + c.word)
            << c.rc;
    }
}

// Adds a status line to the client window of the base fixture and counts the modem input requests
// that reach the device layer. The tests start or stop a link, let the message loop run, and then
// compare the window's text, the request count and the message boxes collected in boxes.
class StatusLine : public ClientFixture {
protected:
    // The base comes first because app and hwndFrame are used here. The observer is in place
    // before the status line exists, so that its first request is counted too. A failed ASSERT in
    // SetUp makes GoogleTest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        ClientFixture::SetUp();
        app->fStatusLine = 1;
        // Category and function are both checked because a function number has a meaning only
        // within its category. The lambda keeps a pointer to this fixture, so it must not be
        // called once the fixture is gone.
        DosTestSetIoctlObserver([this](const DosIoctlRecord& r) {
            if (r.category == IOCTL_ASYNC && r.function == ASYNC_GETMODEMINPUT)
                ++cPolls;
        });
        ASSERT_TRUE(CreateStatusLine(app.get()));
        hwndStatus = WinWindowFromID(hwndFrame, FID_STATUSLINE);
        ASSERT_NE(hwndStatus, 0u);
    }
    // Taken down in the reverse order of SetUp: the status line goes while its frame and app still
    // exist, then the device layer's test settings, then the base.
    void TearDown() override
    {
        DestroyStatusLine();
        DosTestReset();
        ClientFixture::TearDown();
    }
    // The buffer starts out empty, so a query that writes nothing yields an empty string. It has
    // room for 511 characters and the terminating zero; the longest line in these tests, with a
    // device name of 433 characters, comes to 481.
    std::string Text() const
    {
        char ach[512] = "";
        WinQueryWindowText(hwndStatus, sizeof ach, ach);
        return ach;
    }
    // Runs the message loop until the part turns up or the time is over, so the line's own timers
    // can work meanwhile. It is a substring search: "connected" is also found in "disconnected",
    // and a test that must tell them apart puts the bar in front.
    bool Shows(std::string_view part, std::chrono::milliseconds within = 2s)
    {
        return testsupport::PumpUntil(
            [&] { return Text().find(part) != std::string::npos; }, within);
    }

    HWND hwndStatus = 0;
    // Atomic, so that the count holds even if a request is made on another thread than the one
    // where the test reads and clears it.
    std::atomic<int> cPolls { 0 };
};

TEST_F(StatusLine, CtsOffAndOnIsShownWhileConnectedAndAskedForTenTimesASecondAtMost)
{
    // Set before the link starts, so that the first answer already says that CTS is off.
    DosTestSetModemInput(0x00);
    ASSERT_EQ(StartLink(app.get()), 1u);
    EXPECT_TRUE(Shows("connected \xB3 CTS off \xC4 the station is busy")) << Text();
    // Nothing announces this change to the status line; it has to find it by asking again.
    DosTestSetModemInput(CTS_ON);
    EXPECT_TRUE(Shows("connected \xB3 CTS on", 2s)) << Text();

    // Counting starts afresh once the text has settled. Ten requests a second make 20 in two
    // seconds, and one more may fall on the edge, hence 21. The lower bound of 5 leaves room for a
    // slow machine and still shows that the asking goes on.
    cPolls = 0;
    testsupport::PumpFor(2s);
    EXPECT_LE(cPolls.load(), 21) << "more than ten polls a second";
    EXPECT_GE(cPolls.load(), 5) << "CTS is not followed";

    WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_DISCONNECT), 0);
    EXPECT_TRUE(Shows("disconnected", 2s)) << Text();
    // The bar is part of the search because "RTS/CTS" in the line settings stays on show and
    // contains "CTS" as well.
    EXPECT_EQ(Text().find("\xB3 CTS"), std::string::npos);
    // Cleared only after "disconnected" is shown, so requests made before that do not count. At
    // ten a second, the 500 ms would have brought about five.
    cPolls = 0;
    testsupport::PumpFor(500ms);
    EXPECT_EQ(cPolls.load(), 0) << "polled while disconnected";
}

TEST_F(StatusLine, ShowsTheRecordingWhileItRuns)
{
    ASSERT_EQ(StartLink(app.get()), 1u);
    EXPECT_TRUE(Shows("connected")) << Text();
    // The full path goes to the recorder, but the line is expected to show only the file name.
    const std::string path = (dir.path() / "session.log").string();
    ASSERT_EQ(RecordTo(app.get(), path.c_str(), false), 0u);
    EXPECT_TRUE(Shows("connected \xB3 recording: session.log", 2s)) << Text();
    StopRecordingByUser(app.get());
    // The limit is far shorter than the usual 2 s: the recording has to vanish from the line
    // almost at once when it is stopped.
    EXPECT_TRUE(testsupport::PumpUntil(
        [&] { return Text().find("recording") == std::string::npos; }, 100ms))
        << Text();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StatusLine, ADeviceWithoutModemLinesIsNotAskedAgainAndShowsNoCts)
{
    // No modem input is set here, unlike in the CTS test above, so the request gets the pty's own
    // answer.
    ASSERT_EQ(StartLink(app.get()), 1u);
    EXPECT_TRUE(Shows("connected")) << Text();
    testsupport::PumpFor(100ms);
    // At least one request must have been made, or the zero below would prove nothing about giving
    // up after the first answer.
    EXPECT_GE(cPolls.load(), 1);
    cPolls = 0;
    testsupport::PumpFor(500ms);
    EXPECT_EQ(cPolls.load(), 0) << "a pty cannot tell, and is not asked again";
    EXPECT_EQ(Text().find("\xB3 CTS"), std::string::npos) << Text();
}

// Each start of a network port says "connecting..." while its open runs, never the error of the
// open before, and then the failure in the box's own words, already while the box is up.
TEST_F(StatusLine, ANetworkStartSaysConnectingThenWhyItFailed)
{
    // The object stays alive through the whole test because its port number is used by two of the
    // rows; a number of 0 means there is no port to test with.
    const testsupport::RefusingPort closed;
    ASSERT_NE(closed.number(), 0);
    testsupport::NetPeer silent(testsupport::NetPeer::Mode::Silent);
    struct Row {
        std::string device;
        const char* word;
    };
    // The first device comes again at the end. Its second start follows a "not Telnet" failure, so
    // an old error left in the line would show up there.
    const Row rows[] = {
        { "tcp://127.0.0.1:" + std::to_string(closed.number()), "not open: refused" },
        { "rfc2217://pelmar-no-such-host.invalid:2000", "not open: unknown host" },
        { silent.name(), "not open: not Telnet" },
        { "tcp://127.0.0.1:" + std::to_string(closed.number()), "not open: refused" },
    };
    std::vector<std::string> seen; // the texts shown while an open runs
    std::vector<std::string> atBoxes;
    // The hook answers each box with OK at once, so no start waits for a user. It reads the status
    // line at that moment, which proves that the reason is shown while the box is still up and not
    // only after it.
    PmSetMessageBoxHook([&](HWND, PCSZ pszText, PCSZ pszCaption, ULONG, ULONG flStyle) {
        // A std::string must not be built from a null pointer, so a missing text or caption
        // becomes an empty one.
        boxes.push_back(Box { pszText ? pszText : "", pszCaption ? pszCaption : "", flStyle });
        atBoxes.push_back(Text());
        return MBID_OK;
    });
    QTimer timer;
    // StartLink blocks the test, so the text is sampled from a timer that fires while the start
    // keeps the message loop running. A text is stored only when it differs from the last one,
    // which leaves a short list of changes instead of a sample every 20 ms.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (seen.empty() || seen.back() != Text())
            seen.push_back(Text());
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.device);
        SetDevice(row.device);
        // Without this, the texts of the row before would be judged against this row's wording.
        seen.clear();
        timer.start(20);
        EXPECT_EQ(StartLink(app.get()), 0u);
        timer.stop();
        EXPECT_NE(Text().find(row.device), std::string::npos) << Text();
        EXPECT_TRUE(Text().ends_with(row.word)) << Text();
        // A sample may fall into the open or after its failure, so both endings are accepted. What
        // fails is any third text, such as the reason of the previous row.
        for (const std::string& text : seen)
            EXPECT_TRUE(text.ends_with("connecting...") || text.ends_with(row.word)) << text;
        // Checked with ASSERT because back() on an empty vector is undefined.
        ASSERT_FALSE(atBoxes.empty());
        EXPECT_TRUE(atBoxes.back().ends_with(row.word)) << atBoxes.back();
        // The silent server's open runs for about 3 s, long enough to be seen at it.
        if (row.device == silent.name()) {
            EXPECT_TRUE(!seen.empty() && seen.front().ends_with("connecting...")) << seen.front();
        }
    }
    // One box for each of the four rows: no start failed silently or complained twice.
    EXPECT_EQ(atBoxes.size(), 4u);
}

TEST_F(StatusLine, AFailedOpenSaysWhy)
{
    SetDevice("/nonexistent/ttyPelmar");
    EXPECT_EQ(StartLink(app.get()), 0u);
    EXPECT_TRUE(Shows(
        "/nonexistent/ttyPelmar \xB3 19200 8N2, RTS/CTS \xB3 not open: no such device", 100ms))
        << Text();
    EXPECT_EQ(boxes.size(), 1u);
}

// A port that one of ModemManager's modems has (the system bus a private one with a stand-in,
// the pty held open exclusively as ModemManager holds a port): the box and the status line name
// it; once ModemManager has let go of it the port is in use by another program again.
TEST_F(StatusLine, APortInUseByModemManagerNamesIt)
{
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process. The
    // descriptor stays open through both starts below, so the port remains busy the whole time.
    const int fd = ::open(peer.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // After TIOCEXCL, further opens of the terminal by an unprivileged process fail with EBUSY.
    ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
    testsupport::ModemBus bus;
    ASSERT_TRUE(bus.StartBus()) << "dbus-daemon is missing (scripts/setup.sh installs dbus)";
    ASSERT_TRUE(bus.StartModemManager(PELMAR_FAKE_MODEMMANAGER_SERVICE,
        { peer.slavePath().substr(std::string("/dev/").size()) }));
    const std::string prefix = peer.slavePath() + " \xB3 19200 8N2, RTS/CTS \xB3 not open: ";

    EXPECT_EQ(StartLink(app.get()), 0u);
    EXPECT_TRUE(Shows(prefix + "in use by ModemManager", 100ms)) << Text();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
        "Couldn't open '" + peer.slavePath()
            + "'\nThe device is in use by ModemManager, which has taken the adapter for a modem "
              "and keeps it\nA udev rule keeps it away from the adapter (see man pelmar)");

    // Only ModemManager goes away; the port is still held by fd. The second start therefore fails
    // as before, and just the name of the holder may change.
    bus.EndModemManager();
    boxes.clear();
    EXPECT_EQ(StartLink(app.get()), 0u);
    EXPECT_TRUE(Shows(prefix + "in use by another program", 100ms)) << Text();
    // The check above would also accept "in use by another program, perhaps ModemManager", since
    // it looks for a substring. This one rules that out.
    EXPECT_EQ(Text().find("ModemManager"), std::string::npos) << Text();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
        "Couldn't open '" + peer.slavePath() + "'\nThe device is in use by another program");
    ::close(fd);
}

// The window shows the start of a long line; the tooltip over it shows the whole of it, the
// device's full name included, in rows that fit the screen. A line that fits needs none.
TEST_F(StatusLine, ALineTooLongForTheWindowShowsWholeAsItsTooltip)
{
    // A fixed width of 800 pixels decides which of the two lines below fits, whatever size the
    // window had before.
    WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 800, 300, SWP_SIZE | SWP_MOVE);
    WinShowWindow(hwndFrame, TRUE);
    auto* label = qobject_cast<QLabel*>(PmWidgetOfWindow(hwndStatus));
    ASSERT_NE(label, nullptr);
    // Asks for the tooltip as a resting mouse would, without moving the pointer. The event goes to
    // the label's parent, so the point is in the parent's coordinates: 5 pixels into the label at
    // half its height. Line breaks are removed so that a tip wrapped into rows compares as one
    // line; no visible tip gives an empty string.
    const auto tipOver = [&]() {
        // A tip still showing from an earlier call would otherwise be taken for the answer to this
        // one.
        QToolTip::hideText();
        const QPoint at = label->geometry().topLeft() + QPoint(5, label->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, label->parentWidget()->mapToGlobal(at));
        QApplication::sendEvent(label->parentWidget(), &help);
        return QToolTip::isVisible() ? QToolTip::text().remove(QLatin1Char('\n')) : QString();
    };
    SetDevice("/nonexistent/ttyS9");
    EXPECT_EQ(StartLink(app.get()), 0u);
    EXPECT_TRUE(Shows("/nonexistent/ttyS9 \xB3")) << Text();
    // Lets pending layout and paint events run, so that the label has its final width before the
    // tooltip is asked for.
    testsupport::PumpFor(50ms);
    std::printf("status line %d px wide\n", label->width());
    EXPECT_EQ(tipOver(), QString()) << "a line that fits needs no tooltip";

    // The name is 433 characters long. To fit into 800 pixels, a character would have to be less
    // than 2 pixels wide.
    const std::string name = "/dev/serial/by-id/usb-" + std::string(400, 'x') + "-if00-port0";
    SetDevice(name);
    EXPECT_EQ(StartLink(app.get()), 0u);
    EXPECT_TRUE(Shows(name + " \xB3")) << Text();
    testsupport::PumpFor(50ms);
    // The start and the end are checked separately: the start shows the full name and that byte
    // \xB3 has become the character U+2502, the end shows that nothing was cut off.
    const QString tip = tipOver();
    EXPECT_TRUE(tip.startsWith(QString::fromStdString(name) + QStringLiteral(" \u2502 ")))
        << tip.left(80).toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral("not open: no such device"))) << tip.toStdString();
    QToolTip::hideText();
}

// What the link cannot do is said instead of a line that would mislead: raw TCP carries no line
// settings of Pelmar's, a device without serial requests reaches no station, and a port that
// was busy or missing at start is waited for.
TEST(StatusLineText, SaysWhatTheLinkCannotDo)
{
    const LINESPEED s19200 { 19200, 0 };
    const LINECONTROL l8N2 { 8, 0, 2, 0 };
    const DCBPARAMETERS cts { 1, 0, 1, 8, 16 };
    // The rows again carry facts that must stay hidden: raw TCP is given a speed and a handshake,
    // the device that is not serial has CTS on, and the waiting port has an error code. The scheme
    // is recognised in capitals too, while the name is shown as it was typed.
    const struct {
        const char* name;
        StatusFacts facts;
        const char* text;
    } cases[] = {
        { "raw TCP", { "tcp://host:4001", s19200, l8N2, cts, LinkState::Connected, 0, -1 },
            "tcp://host:4001 \xB3 settings of the server \xB3 connected" },
        { "raw TCP in capitals",
            { "TCP://host:4001", s19200, l8N2, cts, LinkState::Connected, 0, -1 },
            "TCP://host:4001 \xB3 settings of the server \xB3 connected" },
        { "RFC 2217 takes the settings",
            { "rfc2217://host:4001", s19200, l8N2, cts, LinkState::Connected, 0, -1 },
            "rfc2217://host:4001 \xB3 19200 8N2, RTS/CTS \xB3 connected" },
        { "not a serial port", { "/dev/null", s19200, l8N2, cts, LinkState::NotSerial, 0, 1 },
            "/dev/null \xB3 19200 8N2, RTS/CTS \xB3 not a serial port" },
        { "waiting", { "COM2", s19200, l8N2, cts, LinkState::Waiting, ERROR_FILE_NOT_FOUND, 0 },
            "COM2 \xB3 19200 8N2, RTS/CTS \xB3 waiting for the port" },
    };
    // The row type has no name, so auto is needed here.
    for (const auto& c : cases)
        EXPECT_EQ(StatusLineText(c.facts), c.text) << c.name;
}

// /dev/null takes every byte without a word: no station hears the init string or a command.
TEST_F(StatusLine, ADeviceWithoutSerialRequestsIsNoSerialPortAndEnterSaysSo)
{
    // A node of its own where it can be made: the system's /dev/null is taken exclusively by the
    // open, and other tests open it too.
    const testsupport::TempDir dir;
    const std::string null = testsupport::NullDevice(dir.path());
    SetDevice(null);
    // Given a text of its own, so that it would be seen in the command line or the log if the
    // start typed it after all.
    SetInitString("XZzA1");
    // The start counts as a success because the device did open; that it is no serial port shows
    // in the link state, the line and a box.
    EXPECT_EQ(StartLink(app.get()), 1u);
    EXPECT_TRUE(Shows("\xB3 not a serial port", 2s)) << Text();
    EXPECT_EQ(QueryLinkState(app.get()), LinkState::NotSerial);
    ASSERT_EQ(boxes.size(), 1u) << "the start says it once";
    EXPECT_NE(boxes[0].text.find("is not a serial port"), std::string::npos) << boxes[0].text;
    // Time for an init string to appear, so that the empty command line below means something.
    testsupport::PumpFor(100ms);
    EXPECT_STREQ(CommandLine(), "") << "the init string was typed to nowhere";
    EXPECT_EQ(Row(0), "");

    boxes.clear();
    Type("V\r");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
        "Transmission error with command: V\n'" + null
            + "' is not a serial port: choose a serial device under Settings");
    // The command is gone from the command line although it was never sent.
    EXPECT_STREQ(CommandLine(), "");

    // A serial device again: connected.
    SetDevice(peer.slavePath());
    // Clears the box of the failed command, so that the check at the end sees only what the new
    // start brings up.
    boxes.clear();
    EXPECT_EQ(StartLink(app.get()), 1u);
    EXPECT_TRUE(Shows("\xB3 connected", 2s)) << Text();
    EXPECT_TRUE(boxes.empty());
}

// A port that is missing (the adapter not plugged in yet) or busy (a probe holds it) at the
// start is tried again once a second, as a lost one is, and the link starts when it is there.
TEST_F(StatusLine, APortBusyOrMissingAtTheStartIsWaitedFor)
{
    // Both turns run the same steps and differ only in what keeps the port away: a link that
    // points nowhere, or a lock on the pty.
    for (const bool fBusy : { false, true }) {
        SCOPED_TRACE(fBusy ? "busy" : "missing");
        testsupport::PtyPair station;
        // Switched on before anything is started, so that the break of the delayed start is not
        // missed.
        station.watchBreaks();
        testsupport::DeviceLink device;
        // The link exists in both turns. In the missing one its target is a path that does not
        // exist, so the device can appear later under the same name.
        device.pointTo(fBusy ? station.slavePath() : device.path() + "-not-yet");
        int fdOther = -1;
        if (fBusy) {
            fdOther = ::open(station.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ASSERT_GE(fdOther, 0);
            // LOCK_NB makes a lock that cannot be had fail at once instead of blocking the test.
            // The lock ends when the descriptor is closed, which is how the port becomes free
            // below.
            ASSERT_EQ(::flock(fdOther, LOCK_EX | LOCK_NB), 0);
        }
        SetDevice(device.path());
        boxes.clear();
        EXPECT_EQ(StartLink(app.get()), 0u);
        EXPECT_EQ(boxes.size(), 1u) << "the failed start says why";
        // The failed start alone does not begin the waiting; this call does, and the link state
        // then changes to Waiting.
        WaitForPort(app.get());
        EXPECT_TRUE(Shows("\xB3 waiting for the port", 2s)) << Text();
        // Longer than the one second between tries, so at least one more failure falls into this
        // time. The box count must still be 1 after it.
        testsupport::PumpFor(1500ms);
        EXPECT_EQ(QueryLinkState(app.get()), LinkState::Waiting) << "the tries are quiet";
        EXPECT_EQ(boxes.size(), 1u);

        if (fBusy)
            ::close(fdOther);
        else
            device.pointTo(station.slavePath());
        // The limit covers several tries, since the port may become free just after one of them.
        EXPECT_TRUE(Shows("\xB3 connected", 10s)) << Text();
        EXPECT_EQ(station.waitForBreaks(1, 5s), 1) << "the link started as at a start";
        EXPECT_EQ(boxes.size(), 1u);
        // Stopped within the turn, because the pty pair and the device link are destroyed at its
        // end and the link must not be using them then.
        StopLink(app.get());
    }
}

// Any other failure cannot end by waiting: no name, or no permission.
TEST_F(StatusLine, AStartThatCannotWorkIsNotWaitedFor)
{
    SetDevice("");
    EXPECT_EQ(StartLink(app.get()), 0u);
    // The same call as in the test above, but after this failure it must not change the state to
    // Waiting, and the line keeps the reason.
    WaitForPort(app.get());
    EXPECT_NE(QueryLinkState(app.get()), LinkState::Waiting);
    EXPECT_TRUE(Shows("not open: no device set", 2s)) << Text();
}

} // namespace
