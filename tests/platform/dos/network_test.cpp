// Network ports through the device services, against loopback servers of the test's own: raw
// TCP, a small RFC 2217 server that records the commands it gets, and a silent one.
#include "platform/dos/dosdevice.h"
#include "platform/internal/dosidle.h"
#include "support/hostile.h"
#include "support/netpeer.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::HostileServer;
using testsupport::NetPeer;
using testsupport::RefusingPort;
using Clock = std::chrono::steady_clock;

namespace {

// Opens only what already exists, for reading and writing, and shares it with no one. The return
// code is handed back unchecked, because the tests on failures to open compare it.
APIRET Open(const std::string& name, HFILE* phf)
{
    ULONG ulAction = 0;
    return DosOpen(name.c_str(), phf, &ulAction, 0, FILE_NORMAL,
        OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
        OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr);
}

// The two length pointers of DosDevIOCtl stay null, so a caller learns nothing but the return code
// and what lands in pData. The flush requests must name IOCTL_GENERAL; the rest use the default
// category.
APIRET Request(HFILE hf, ULONG function, const void* pParams, ULONG cbParams, void* pData = nullptr,
    ULONG cbData = 0, ULONG category = IOCTL_ASYNC)
{
    return DosDevIOCtl(hf, category, function, const_cast<void*>(pParams), cbParams, nullptr, pData,
        cbData, nullptr);
}

// Wait-for-something reads with the given time-outs, in hundredths.
void SetTimeouts(HFILE hf, USHORT usRead, USHORT usWrite)
{
    // The block is fetched as bytes and copied into the structure, so DCBINFO may not grow beyond
    // these 12 bytes, or the memcpy would read past the end.
    BYTE ab[12] = {};
    ASSERT_EQ(Request(hf, ASYNC_GETDCBINFO, nullptr, 0, ab, sizeof ab), 0u);
    DCBINFO dcb;
    std::memcpy(&dcb, ab, sizeof dcb);
    // Changing a fetched block keeps the other settings as the port had them. fbTimeout is the
    // exception: it is replaced whole.
    dcb.usReadTimeout = usRead;
    dcb.usWriteTimeout = usWrite;
    dcb.fbTimeout = MODE_WAIT_READ_TIMEOUT;
    ASSERT_EQ(Request(hf, ASYNC_SETDCBINFO, &dcb, sizeof dcb), 0u);
}

// Returns its argument, so that a test can write a literal and later compare the same bytes, with
// their length, to what the peer received.
std::string Write(HFILE hf, const std::string& bytes)
{
    ULONG cb = 0;
    EXPECT_EQ(DosWrite(hf, bytes.data(), ULONG(bytes.size()), &cb), 0u);
    EXPECT_EQ(cb, bytes.size());
    return bytes;
}

// Reads until cb bytes have come, a read fails, or five seconds pass.
std::string Read(HFILE hf, size_t cb, APIRET* pRc = nullptr)
{
    std::string got;
    const auto deadline = Clock::now() + 5s;
    // A read that succeeds with no bytes just goes round again, so the short time-out set by
    // Connect lets the deadline be checked often. The result can be longer than cb, since each
    // read takes up to 256 bytes; a comparison then shows the surplus.
    while (got.size() < cb && Clock::now() < deadline) {
        char ach[256];
        ULONG cbRead = 0;
        const APIRET rc = DosRead(hf, ach, sizeof ach, &cbRead);
        // Appended before rc is looked at, so bytes that come along with a failing read are kept.
        got.append(ach, cbRead);
        if (rc != NO_ERROR) {
            // *pRc is written only when a read fails; the caller has to start it at NO_ERROR.
            if (pRc)
                *pRc = rc;
            break;
        }
    }
    return got;
}

// Holds the one handle that most tests use; 0 means not open. A test's peer is a local of its body
// and is gone before TearDown closes the handle. Handles opened beside hf are the test's own to
// close.
class Network : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (hf)
            DosClose(hf);
    }
    // Returns only after the server has seen the connection and the short time-outs are set. On an
    // RFC 2217 port setting them also sends commands, which a test that counts commands must wait
    // out first.
    void Connect(NetPeer& peer)
    {
        ASSERT_EQ(Open(peer.name(), &hf), 0u);
        ASSERT_TRUE(peer.waitConnected());
        SetTimeouts(hf, 10, 50);
    }
    HFILE hf = 0;
};

// ---- Raw TCP --------------------------------------------------------------------------------

TEST_F(Network, RawBytesGoBothWaysAsTheyAre)
{
    NetPeer peer(NetPeer::Mode::Raw);
    Connect(peer);
    ULONG ulType = 0, ulAttr = 0;
    ASSERT_EQ(DosQueryHType(hf, &ulType, &ulAttr), 0u);
    EXPECT_EQ(ulType, HANDTYPE_DEVICE | HANDTYPE_NETWORK);

    // The length is given because the text holds a NUL. To Telnet, 0xFF 0xFD would begin a command
    // and the CR would need care; a raw port has to send all 6 bytes unchanged.
    const std::string out = Write(hf, std::string("V\r\xff\xfd\x00\x01", 6));
    ASSERT_TRUE(peer.waitReceived(out.size()));
    EXPECT_EQ(peer.received(), out);
    // In Telnet this would be an offer of echo, a CR NUL pair and "ok", and would decode to fewer
    // bytes. Here all 7 must come through.
    const std::string in("\xff\xfb\x01\r\0ok", 7);
    peer.send(in);
    EXPECT_EQ(Read(hf, in.size()), in);
}

TEST_F(Network, AnIpv6AddressInBracketsIsReached)
{
    NetPeer peer(NetPeer::Mode::Rfc2217, true);
    if (!peer.valid())
        GTEST_SKIP() << "no IPv6 loopback";
    Connect(peer);
    const std::string out = Write(hf, "V\r");
    ASSERT_TRUE(peer.waitReceived(out.size()));
    EXPECT_EQ(peer.received(), out);
}

TEST_F(Network, RawTcpTakesTheLineSettingsAndRefusesTheBreak)
{
    NetPeer peer(NetPeer::Mode::Raw);
    Connect(peer);
    // Seven data bits, even parity, 1.5 stop bits. A raw port has nowhere to send this, yet it
    // still checks the values: the 9 data bits below are refused.
    const BYTE abLine[4] = { 7, 2, 1, 0 };
    EXPECT_EQ(Request(hf, ASYNC_SETLINECTRL, abLine, 4), 0u);
    const BYTE abBadLine[4] = { 9, 0, 0, 0 };
    EXPECT_EQ(Request(hf, ASYNC_SETLINECTRL, abBadLine, 4), ERROR_INVALID_PARAMETER);
    // The rate stands low byte first: 0x00004B00 is 19200.
    const BYTE abSpeed[5] = { 0x00, 0x4B, 0, 0, 0 };
    EXPECT_EQ(Request(hf, ASYNC_EXTSETBAUDRATE, abSpeed, 5), 0u);
    USHORT usError = 0;
    EXPECT_EQ(Request(hf, ASYNC_SETBREAKON, nullptr, 0, &usError, 2), ERROR_NOT_SUPPORTED);
    BYTE bModem = 0;
    EXPECT_EQ(Request(hf, ASYNC_GETMODEMINPUT, nullptr, 0, &bModem, 1), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(Request(hf, DEV_FLUSHINPUT, nullptr, 0, nullptr, 0, IOCTL_GENERAL), 0u);
    EXPECT_EQ(Request(hf, DEV_FLUSHOUTPUT, nullptr, 0, nullptr, 0, IOCTL_GENERAL), 0u);
    // Nothing of it reached the server: the line is the server's.
    Write(hf, "x");
    // TCP keeps the order, so anything the requests above had sent would stand before the x and
    // spoil the comparison.
    ASSERT_TRUE(peer.waitReceived(1));
    EXPECT_EQ(peer.received(), "x");
}

TEST_F(Network, ADroppedConnectionIsAHangUpAndAWaitingReadEndsOnClose)
{
    NetPeer peer(NetPeer::Mode::Raw);
    Connect(peer);
    peer.drop();
    APIRET rc = NO_ERROR;
    Read(hf, 1, &rc);
    EXPECT_EQ(rc, ERROR_READ_FAULT);

    // A second connection to the same server, without SetTimeouts, so that its read has the normal
    // long wait and only the close can end it early.
    HFILE hfSecond = 0;
    ASSERT_EQ(Open(peer.name(), &hfSecond), 0u);
    ASSERT_TRUE(peer.waitConnected());
    // Written by the reader thread and read by this one. fDone is set after rcRead, so whoever
    // sees it true also sees the result.
    std::atomic<APIRET> rcRead { NO_ERROR };
    std::atomic<bool> fDone { false };
    std::thread reader([&] {
        char ach[16];
        ULONG cb = 0;
        rcRead = DosRead(hfSecond, ach, sizeof ach, &cb); // normal reads wait 60 s
        fDone = true;
    });
    std::this_thread::sleep_for(50ms); // lets the read begin to wait; the close must end it
    EXPECT_EQ(DosClose(hfSecond), 0u);
    // Far below the read's own minute, with room for a loaded machine.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return fDone.load(); }, 10s));
    // Must be reached even when the wait above fails, as destroying a thread that was not joined
    // ends the program; hence EXPECT and not ASSERT before it.
    reader.join();
    EXPECT_EQ(rcRead.load(), ERROR_INVALID_HANDLE);
}

TEST_F(Network, WritesFailAfterTheWriteTimeOutWhenTheServerStopsReading)
{
    NetPeer peer(NetPeer::Mode::Raw);
    Connect(peer); // write time-out 0.51 s
    peer.stopReading();
    // The first writes succeed because the socket buffers take them. Repeating 1 MiB up to 256
    // times fills the buffers, and then a write has to wait.
    const std::string chunk(1 << 20, 'x');
    APIRET rc = NO_ERROR;
    Clock::time_point tLast {};
    for (int i = 0; i < 256 && rc == NO_ERROR; ++i) {
        ULONG cb = 0;
        // Started anew for each write, so that only the last one, which fails, is measured.
        tLast = Clock::now();
        rc = DosWrite(hf, chunk.data(), ULONG(chunk.size()), &cb);
    }
    EXPECT_EQ(rc, ERROR_WRITE_FAULT);
    const auto waited = Clock::now() - tLast;
    EXPECT_GE(waited, 500ms);
    EXPECT_LT(waited, 10s); // not the minute of a normal write
}

// ---- RFC 2217 -------------------------------------------------------------------------------

TEST_F(Network, Rfc2217AgreesOnTheComPortAndRefusesOtherOptions)
{
    NetPeer peer(NetPeer::Mode::Rfc2217);
    Connect(peer);
    ULONG ulType = 0, ulAttr = 0;
    ASSERT_EQ(DosQueryHType(hf, &ulType, &ulAttr), 0u);
    EXPECT_EQ(ulType, HANDTYPE_DEVICE | HANDTYPE_NETWORK);
    // By this command the client asks to be told of all modem line changes. Waiting for it puts
    // the opening exchange behind us before the server makes its own offers.
    ASSERT_TRUE(peer.waitCommand("\x0b\xff"));
    // The server offers echo and asks for the terminal type; a reader is what answers.
    peer.sendRaw("\xff\xfb\x01\xff\xfd\x18"
                 "data");
    EXPECT_EQ(Read(hf, 4), "data");
    // Five verbs from the client's greeting and two refusals. The exact list below also shows that
    // the server's answers to the greeting were not answered in turn.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return peer.verbs().size() >= 5 + 2; }));
    const std::vector<std::string> verbs = peer.verbs();
    // In order: WILL COM-PORT, WILL and DO BINARY, WILL and DO SGA, then DONT ECHO and WONT for
    // the terminal type. Option 0 is built by count, since a literal would end at the NUL.
    const std::vector<std::string> expected
        = { "\xff\xfb\x2c", "\xff\xfb" + std::string(1, '\0'), "\xff\xfd" + std::string(1, '\0'),
              "\xff\xfb\x03", "\xff\xfd\x03", "\xff\xfe\x01", "\xff\xfc\x18" };
    EXPECT_EQ(verbs, expected);
}

TEST_F(Network, Rfc2217SendsTheLineSettingsAndTheBreak)
{
    NetPeer peer(NetPeer::Mode::Rfc2217);
    Connect(peer);
    ASSERT_TRUE(peer.waitCommand("\x05\x0b")); // the last of the time-outs' block: RTS on
    struct Row {
        const char* name;
        BYTE abLine[4];
        std::vector<std::string> commands; // data size, parity, stop size
    };
    // The wire numbers differ from the driver's. Parity is one higher: even is 2 here and 3 on the
    // wire. Stop bits 0, 1, 2 (one, one and a half, two) become 1, 3, 2.
    const Row rows[] = {
        { "8N1", { 8, 0, 0, 0 }, { "\x02\x08", "\x03\x01", "\x04\x01" } },
        { "7O2", { 7, 1, 2, 0 }, { "\x02\x07", "\x03\x02", "\x04\x02" } },
        { "5E1.5", { 5, 2, 1, 0 }, { "\x02\x05", "\x03\x03", "\x04\x03" } },
        { "6 mark", { 6, 3, 0, 0 }, { "\x02\x06", "\x03\x04", "\x04\x01" } },
        { "8 space 2", { 8, 4, 2, 0 }, { "\x02\x08", "\x03\x05", "\x04\x02" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only commands past this count are compared, so each row sees its own three, in the order
        // sent. A late command from the row before would shift them.
        const size_t cBefore = peer.commands().size();
        ASSERT_EQ(Request(hf, ASYNC_SETLINECTRL, row.abLine, 4), 0u);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return peer.commands().size() >= cBefore + 3; }));
        const std::vector<std::string> all = peer.commands();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(cBefore), all.end()), row.commands);
    }
    // Parity 4, space, is the highest value; 5 is the first one refused.
    const BYTE abBad[4] = { 8, 5, 0, 0 };
    EXPECT_EQ(Request(hf, ASYNC_SETLINECTRL, abBad, 4), ERROR_INVALID_PARAMETER);

    const BYTE abSpeed[5] = { 0x00, 0xC2, 0x01, 0x00, 0 }; // 115200
    ASSERT_EQ(Request(hf, ASYNC_EXTSETBAUDRATE, abSpeed, 5), 0u);
    // The request has the rate low byte first, the wire high byte first: 0x0001C200 goes out as 00
    // 01 C2 00 after command 1.
    EXPECT_TRUE(peer.waitCommand(std::string("\x01\x00\x01\xc2\x00", 5)));

    BYTE ab[12] = {};
    ASSERT_EQ(Request(hf, ASYNC_GETDCBINFO, nullptr, 0, ab, sizeof ab), 0u);
    DCBINFO dcb;
    std::memcpy(&dcb, ab, sizeof dcb);
    dcb.fbCtlHndShake = MODE_DTR_CONTROL | MODE_CTS_HANDSHAKE;
    dcb.fbFlowReplace = MODE_TRANSMIT_TOGGLE;
    ASSERT_EQ(Request(hf, ASYNC_SETDCBINFO, &dcb, sizeof dcb), 0u);
    EXPECT_TRUE(peer.waitCommand("\x05\x03")); // hardware flow control
    EXPECT_TRUE(peer.waitCommand("\x05\x08")); // DTR on
    dcb.fbCtlHndShake = MODE_DTR_CONTROL;
    dcb.fbFlowReplace = MODE_RTS_CONTROL;
    ASSERT_EQ(Request(hf, ASYNC_SETDCBINFO, &dcb, sizeof dcb), 0u);
    EXPECT_TRUE(peer.waitCommand("\x05\x01")); // none
    EXPECT_TRUE(peer.waitCommand("\x05\x0b")); // RTS on

    // Starts non-zero, so that the 0 checked below must have been written by the request.
    USHORT usError = 0xFFFF;
    EXPECT_EQ(Request(hf, ASYNC_SETBREAKON, nullptr, 0, &usError, 2), 0u);
    EXPECT_EQ(usError, 0);
    EXPECT_TRUE(peer.waitCommand("\x05\x05"));
    EXPECT_EQ(Request(hf, ASYNC_SETBREAKOFF, nullptr, 0, &usError, 2), 0u);
    EXPECT_TRUE(peer.waitCommand("\x05\x06"));
    EXPECT_EQ(Request(hf, DEV_FLUSHOUTPUT, nullptr, 0, nullptr, 0, IOCTL_GENERAL), 0u);
    EXPECT_TRUE(peer.waitCommand("\x0c\x02"));
    EXPECT_EQ(Request(hf, DEV_FLUSHINPUT, nullptr, 0, nullptr, 0, IOCTL_GENERAL), 0u);
    EXPECT_TRUE(peer.waitCommand("\x0c\x01"));
}

TEST_F(Network, Rfc2217ReportsTheModemLinesTheServerNotifies)
{
    NetPeer peer(NetPeer::Mode::Rfc2217);
    Connect(peer);
    ASSERT_TRUE(peer.waitCommand("\x0b\xff"));
    BYTE bModem = 0;
    // Until the server has sent a first notification there is no state to report, which is an
    // error and not a byte of 0.
    EXPECT_EQ(Request(hf, ASYNC_GETMODEMINPUT, nullptr, 0, &bModem, 1), ERROR_NOT_READY);
    // CTS and DCD on, with CTS's change bit; then data, so that the read shows it was taken.
    peer.sendRaw(std::string("\xff\xfa\x2c\x6b\x91\xff\xf0", 7) + "!");
    EXPECT_EQ(Read(hf, 1), "!");
    ASSERT_EQ(Request(hf, ASYNC_GETMODEMINPUT, nullptr, 0, &bModem, 1), 0u);
    // 0x91 is DCD 0x80, CTS 0x10 and the change bit 0x01. The low change bits are masked out,
    // which leaves 0x90.
    EXPECT_EQ(bModem, 0x90);
    EXPECT_EQ(Request(hf, ASYNC_GETMODEMINPUT, nullptr, 0, nullptr, 0), ERROR_INVALID_PARAMETER);
}

TEST_F(Network, Rfc2217EscapesTheByteFFBothWays)
{
    NetPeer peer(NetPeer::Mode::Rfc2217);
    Connect(peer);
    // Sent without doubling, 0xFF 0xFE would be taken as DONT. On the wire these 3 bytes become 5.
    const std::string out = Write(hf, "\xff\xfe\xff");
    ASSERT_TRUE(peer.waitReceived(out.size()));
    EXPECT_EQ(peer.received(), out); // the peer takes the doubling out
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    peer.send("a\xff\xff"
              "b"); // doubled on the wire again
    EXPECT_EQ(Read(hf, 4),
        "a\xff\xff"
        "b");
}

// ---- Failures to open -----------------------------------------------------------------------

TEST_F(Network, FailuresToOpenSayWhyWithinTheBound)
{
    const RefusingPort closed;
    ASSERT_NE(closed.number(), 0);
    const std::string closedPort = std::to_string(closed.number());
    // These servers are built before the table, which takes their names, and have to live until
    // the last row has been opened.
    NetPeer silent(NetPeer::Mode::Silent);
    HostileServer closedAtOnce(HostileServer::Kind::ClosedAtOnce);
    HostileServer reset(HostileServer::Kind::ResetInNegotiation);
    HostileServer raw(HostileServer::Kind::Raw);

    struct Row {
        const char* name;
        std::string device;
        APIRET rc;
    };
    // The first name lacks a port. Names under .invalid are reserved never to resolve. A server
    // that stays silent and one that does not speak Telnet give the same code, while a close and a
    // reset are told apart.
    const Row rows[] = {
        { "a malformed name", "rfc2217://host", ERROR_INVALID_NAME },
        { "an unknown host", "rfc2217://pelmar-no-such-host.invalid:2000", ERROR_BAD_NETPATH },
        { "a refused port", "rfc2217://127.0.0.1:" + closedPort, ERROR_CONNECTION_REFUSED },
        { "a refused raw port", "tcp://127.0.0.1:" + closedPort, ERROR_CONNECTION_REFUSED },
        { "a silent server", silent.name(), ERROR_NOT_TELNET },
        { "a raw server behind rfc2217://", raw.name(), ERROR_NOT_TELNET },
        { "a connection closed at once", closedAtOnce.name(), ERROR_CONNECTION_CLOSED },
        { "a reset during the negotiation", reset.name(), ERROR_CONNECTION_RESET },
    };
    // The window system gets its turns while the opener waits.
    static std::atomic<int> s_cTurns { 0 };
    // The counter is static, so the lambda can reach it without a capture.
    dosidle::SetTurn([](int) {
        ++s_cTurns;
        return dosidle::Turn::None;
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        s_cTurns = 0;
        const auto t0 = Clock::now();
        HFILE hfFailed = 0;
        EXPECT_EQ(Open(row.device, &hfFailed), row.rc);
        const auto waited = Clock::now() - t0;
        EXPECT_LT(waited, 10s); // the bound is 3 s; the system's own would be minutes
        EXPECT_EQ(hfFailed, 0u);
        // One every 10 ms; a loaded machine may give fewer.
        if (waited > 1s) {
            // A wait over 1 s would give about 100 turns, so 50 leaves half for delay. Rows that
            // fail quickly are not counted.
            EXPECT_GT(s_cTurns.load(), 50);
        }
    }
    // Takes the callback out again, so that it does not run in later tests of this process.
    dosidle::SetTurn(nullptr);
}

} // namespace
