// The whole program on a network port: a command station behind ser2net (started by the test
// on a pty), a raw TCP server of the test's own, and the opens that fail, with the window
// going on meanwhile.
#include "base/appdata.h"
#include "platform/pm/pmwin.h"
#include "serial/link.h"
#include "serial/linkstate.h"
#include "serial/port.h"
#include "support/netpeer.h"
#include "support/pm_fixture.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/ser2net.h"
#include "support/tempdir.h"
#include "support/wait.h"
#include "view/logbuffer.h"
#include "view/scrolldata.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using testsupport::PumpUntil;

namespace {

// The client window's QWL_USER word leads to its ScrollData, and that to the program's own record.
// Neither pointer is checked, so call this only while the frame is up, as the atLoop handlers do.
PAPPDATA AppDataOf(HWND hwndFrame)
{
    const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
    return static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER))->pAppData;
}

// A row whose query gives 0 characters is left out, so an index in the result is not a log row
// number. The text is copied by its length, not up to a terminator.
std::vector<std::string> Rows(PAPPDATA pAppData)
{
    std::vector<std::string> rows;
    char ach[LOG_WIDTH_MAX + 1];
    for (ULONG row = 0; row < pAppData->PresentationParameters.ulLines; ++row)
        if (ULONG cch = QueryLogText(pAppData, row, 0, ach, sizeof ach))
            rows.emplace_back(ach, cch);
    return rows;
}

// Compares whole rows, anywhere in the log. A row that is already there satisfies the wait at
// once, so a second identical row cannot be waited for this way.
bool WaitForRow(PAPPDATA pAppData, const std::string& text, std::chrono::milliseconds timeout = 10s)
{
    return PumpUntil(
        [&] {
            const std::vector<std::string> rows = Rows(pAppData);
            return std::count(rows.begin(), rows.end(), text) > 0;
        },
        timeout);
}

void Type(HWND hwndFrame, const std::string& text)
{
    const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
    // UCHAR keeps a typed 0xFF at 0x00FF; where char is signed, it would otherwise widen to
    // 0xFFFF.
    for (char c : text)
        WinPostMsg(hwndView, WM_CHAR, MPFROMSHORT(KC_CHAR), MPFROMSHORT(UCHAR(c)));
    testsupport::PumpFor(0ms);
}

// What the station receives within the time, a pty whose other side may be closed meanwhile.
std::string ReceiveAtLeast(
    testsupport::PtyPair& station, size_t cb, std::chrono::milliseconds timeout)
{
    std::string got;
    PumpUntil(
        [&] {
            // Each turn asks only for what is missing, 2 bytes once 4 of 6 are in, and waits just
            // 20 ms so that the program gets its turns in between. After a timeout the caller
            // receives the part that came, which then shows in the failed comparison.
            got += station.receive(cb - got.size(), 20ms);
            return got.size() >= cb;
        },
        timeout);
    return got;
}

// Only the device is named; the other settings stay at the program's defaults, among them the init
// string XZzA1 that the tests expect.
std::string Profile(const std::string& device)
{
    return "[Pelmar]\nDevice = \"" + device + "\"\n";
}

} // namespace

TEST(NetworkPort, TheStationBehindSer2netIsConfiguredRestartedAndFoundAgain)
{
    if (!testsupport::Ser2net::Installed())
        GTEST_SKIP() << "ser2net is not installed";
    testsupport::TempDir tmp { "pelmar-network" };
    testsupport::PtyPair station;
    testsupport::Ser2net server(station.slavePath());
    ASSERT_TRUE(server.start());
    std::ofstream(tmp.path() / "Pelmar.ini") << Profile(server.name());

    std::string init, lineAtStart, lineAfterSettings, typed, lost, reinit;
    std::vector<std::string> rows;
    testsupport::ProgramRun program;
    program.atLoop = [&](HWND hwndFrame) {
        PAPPDATA pAppData = AppDataOf(hwndFrame);
        // Six bytes are XZzA1 and its CR. The line is read only after they have arrived, when the
        // link has been started.
        init = ReceiveAtLeast(station, 6, 10s);
        // The profile's defaults: 19200 bit/s, 8 data bits, no parity, 2 stop bits, CTS.
        auto describe = [&] {
            const testsupport::PtyLine line = station.line();
            return std::to_string(line.ulRate) + (line.fTwoStopBits ? " 2 stop" : " 1 stop")
                + (line.fHardwareHandshake ? " rts/cts" : "");
        };
        lineAtStart = describe();

        // The station answers with 0xFF in its text; a typed 0xFF goes out as it is.
        station.send("\xff"
                     "ok\r");
        EXPECT_TRUE(WaitForRow(pAppData,
            "\xff"
            "ok"));
        // 0xFF is Telnet's IAC byte and travels doubled. Exactly one 0xFF before the CR at the
        // station shows that the doubling was done and undone.
        Type(hwndFrame, "\xff\r");
        typed = ReceiveAtLeast(station, 2, 5s);

        // OK in Settings: the record rewritten, the link started again.
        pAppData->LineSpeed.ulBitRate = 9600;
        // 0 means one stop bit here: together with the cleared handshake it turns "19200 2 stop
        // rts/cts" into "9600 1 stop".
        pAppData->LineControl.bStopBits = 0;
        pAppData->DcbParameters.fCtsHandshake = 0;
        StartLink(pAppData);
        // This read also keeps these six bytes away from the later read into reinit, which would
        // otherwise be satisfied by them without the restored link sending anything.
        ReceiveAtLeast(station, 6, 10s); // the init string again
        lineAfterSettings = describe();

        server.kill();
        EXPECT_TRUE(WaitForRow(pAppData, "[link lost]"));
        // The server returns only after the loss is in the log, so both notices belong to this one
        // outage. A failed ASSERT here leaves just the lambda; the checks after run() still take
        // place.
        ASSERT_TRUE(server.start());
        EXPECT_TRUE(WaitForRow(pAppData, "[link restored]"));
        reinit = ReceiveAtLeast(station, 6, 10s);
        rows = Rows(pAppData);
    };
    EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
    EXPECT_EQ(init, "XZzA1\r");
    EXPECT_EQ(lineAtStart, "19200 2 stop rts/cts");
    EXPECT_EQ(typed, "\xff\r");
    EXPECT_EQ(lineAfterSettings, "9600 1 stop");
    EXPECT_EQ(reinit, "XZzA1\r");
    // The second XZzA1 comes from StartLink and has no notice before it, since that restart was
    // asked for; the third follows the outage.
    EXPECT_EQ(rows,
        (std::vector<std::string> { "XZzA1",
            "\xff"
            "ok",
            "\xff", "XZzA1", "[link lost]", "[link restored]", "XZzA1" }));
}

TEST(NetworkPort, ARawTcpServerGetsTheBytesAndTheBreakNoteAndIsFoundAgain)
{
    testsupport::TempDir tmp { "pelmar-network" };
    testsupport::NetPeer server(testsupport::NetPeer::Mode::Raw);
    std::ofstream(tmp.path() / "Pelmar.ini") << Profile(server.name());

    std::string init, reinit;
    std::vector<std::string> rows;
    testsupport::ProgramRun program;
    program.atLoop = [&](HWND hwndFrame) {
        PAPPDATA pAppData = AppDataOf(hwndFrame);
        EXPECT_TRUE(server.waitReceived(6, 10s));
        init = server.received();
        server.send("ok\r");
        EXPECT_TRUE(WaitForRow(pAppData, "ok"));
        // Esc on the same link: its mark says that no break went out.
        const HWND hwndView = WinWindowFromID(hwndFrame, FID_CLIENT);
        // Sent, not posted: the key is handled before the call returns, so its note is in the log
        // before the server drops the connection.
        WinSendMsg(hwndView, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_ESC));
        server.drop();
        EXPECT_TRUE(WaitForRow(pAppData, "[link lost]"));
        EXPECT_TRUE(WaitForRow(pAppData, "[link restored]"));
        // The server's count runs on across connections: 6 bytes from the first and 6 from the
        // second make 12, and the second init string starts at offset 6. Esc adds nothing to it.
        EXPECT_TRUE(PumpUntil([&] { return server.received().size() >= 12; }, 10s));
        reinit = server.received().substr(6);
        rows = Rows(pAppData);
    };
    EXPECT_EQ(program.run((tmp.path() / "pelmar").string()), 0);
    EXPECT_TRUE(program.boxes.empty()) << program.boxes.front().text;
    EXPECT_EQ(init, "XZzA1\r");
    EXPECT_EQ(reinit, "XZzA1\r");
    // The three break notes come from the start, from Esc and from the link's return. The last one
    // stands before "[link restored]" because the break is tried before that notice is written.
    EXPECT_EQ(rows,
        (std::vector<std::string> { "[break not sent: raw TCP]", "XZzA1", "ok",
            "[break not sent: raw TCP]", "[link lost]", "[break not sent: raw TCP]",
            "[link restored]", "XZzA1" }));
}

// Here OpenPort is called directly, without the whole program; the fixture collects the message
// boxes.
class NetworkOpen : public testsupport::PmFixture { };

TEST_F(NetworkOpen, FailuresSayWhyWithinTheBoundWhileTheWindowGoesOn)
{
    const testsupport::RefusingPort closed;
    ASSERT_NE(closed.number(), 0);
    testsupport::NetPeer silent(testsupport::NetPeer::Mode::Silent);
    struct Row {
        std::string device;
        std::string reason;
    };
    // One row for each stage at which an open can fail: resolving the name, connecting, the Telnet
    // exchange, and reading the device name itself, where "port" is no number. The top-level
    // domain .invalid is reserved, so that host has no address.
    const Row rows[] = {
        { "rfc2217://pelmar-no-such-host.invalid:2000",
            "Unknown host: the name cannot be resolved" },
        { "tcp://127.0.0.1:" + std::to_string(closed.number()),
            "Connection refused: nothing listens on that port" },
        { silent.name(), "The server does not answer Telnet: is it a raw TCP port? try tcp://" },
        { "rfc2217://pi:port", "A network port is named rfc2217://HOST:PORT or tcp://HOST:PORT" },
    };
    // A Qt timer stands for the window's repaints: it runs only while Qt gets its turns.
    int cTicks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++cTicks; });
    timer.start(20);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.device);
        // A zeroed record with only the device set is enough, since each of these opens fails. The
        // const_cast serves the PSZ type; the string belongs to the row, which outlives the
        // record.
        AppData app {};
        app.pszDevice = const_cast<PSZ>(row.device.c_str());
        boxes.clear();
        cTicks = 0;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(OpenPort(&app), HFILE_INVALID);
        const auto waited = std::chrono::steady_clock::now() - t0;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Couldn't open '" + row.device + "'\n" + row.reason);
        EXPECT_LT(waited, 10s); // the bound is 3 s; the system's own would be minutes
        // A quick failure leaves the timer no time to tick, so only an open that really waited is
        // judged. 50 ticks of 20 ms are one second's worth, a third of what the bound allows.
        if (waited > 2s) {
            EXPECT_GT(cTicks, 50); // of 150 in 3 s
        }
    }
}
