// Serial driver requests on real pseudo-terminals: what reaches the tty, what is refused.
#include "platform/dos/dosdevice.h"
#include "seams/dostest.h"
#include "support/pty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using testsupport::PtyPair;

namespace {

// Opens the slave side of a pty through the Dos calls, sends requests on that handle, and compares
// the outcome with the tty settings that pty.line() reports from outside.
class SerialRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ULONG ulAction = 0;
        // A fatal failure here skips the test body, but TearDown still runs, then with hf at 0.
        ASSERT_EQ(DosOpen(pty.slavePath().c_str(), &hf, &ulAction, 0, FILE_NORMAL,
                      OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE,
                      nullptr),
            0u);
    }
    void TearDown() override
    {
        DosClose(hf);
        // Faults and reports set through the DosTest calls belong to the process and not to the
        // fixture, so they are reset before the next test.
        DosTestReset();
    }

    // Sends a parameter block and no data block. The cast is needed because DosDevIOCtl takes a
    // non-const pointer.
    APIRET Set(ULONG function, const void* pParams, ULONG cb)
    {
        return DosDevIOCtl(hf, IOCTL_ASYNC, function, const_cast<void*>(pParams), cb, nullptr,
            nullptr, 0, nullptr);
    }
    // The reverse of Set: a data block and no parameters. The break requests use it as well, since
    // they answer with an error word.
    APIRET Get(ULONG function, void* pData, ULONG cb)
    {
        return DosDevIOCtl(hf, IOCTL_ASYNC, function, nullptr, 0, nullptr, pData, cb, nullptr);
    }
    DCBINFO GetDcb()
    {
        BYTE ab[12] = {};
        EXPECT_EQ(Get(ASYNC_GETDCBINFO, ab, sizeof ab), 0u);
        DCBINFO dcb;
        // The block is copied from the front of the 12 bytes, so DCBINFO must not be larger than
        // that.
        std::memcpy(&dcb, ab, sizeof dcb);
        return dcb;
    }

    PtyPair pty;
    HFILE hf = 0;
};

// Joins four bytes, lowest first, whatever the alignment: 80 70 00 00 gives 0x7080, which is
// 28800.
ULONG ULongAt(const BYTE* pb)
{
    return ULONG(pb[0]) | ULONG(pb[1]) << 8 | ULONG(pb[2]) << 16 | ULONG(pb[3]) << 24;
}

} // namespace

TEST_F(SerialRequests, AnyBitRateReachesTheTtyAndReadsBack)
{
    // 28800 has no B constant in termios, so it shows that rates outside the classic list work.
    // 115200 travels as 00 C2 01 00 and a fifth byte of 0.
    for (ULONG ulRate : { 19200u, 28800u, 115200u, 1200u }) {
        BYTE abSpeed[5]
            = { BYTE(ulRate), BYTE(ulRate >> 8), BYTE(ulRate >> 16), BYTE(ulRate >> 24), 0 };
        ASSERT_EQ(Set(ASYNC_EXTSETBAUDRATE, abSpeed, sizeof abSpeed), 0u) << ulRate;
        EXPECT_EQ(pty.line().ulRate, ulRate);
        BYTE abRates[15] = {};
        ASSERT_EQ(Get(ASYNC_EXTGETBAUDRATE, abRates, sizeof abRates), 0u);
        EXPECT_EQ(ULongAt(abRates), ulRate);
        // The third five-byte group starts at offset 10 and reads the same whichever rate was set,
        // 1200 included.
        EXPECT_EQ(ULongAt(abRates + 10), 115200u) << "a pty has no UART clock";
    }
    BYTE abZero[5] = {};
    EXPECT_EQ(Set(ASYNC_EXTSETBAUDRATE, abZero, sizeof abZero), ERROR_INVALID_PARAMETER);
}

TEST_F(SerialRequests, LineControlReachesTheTtyOrIsRefusedWhenItDoesNotStick)
{
    // The bytes are data bits, parity and stop bits, then one left at 0. The order of the rows
    // matters, as they share one line: 8N2 sets two stop bits that the refused 7E1 must leave, and
    // 8N1 sets one that the four refusals after it must leave.
    struct Case {
        const char* name;
        BYTE ab[4];
        APIRET rc;
        bool fTwoStopBits;
    } cases[] = {
        { "8N2", { 8, 0, 2, 0 }, NO_ERROR, true },
        // A pty forces 8 data bits and no parity: reported, not silently accepted, and the
        // line keeps its two stop bits instead of taking the request's one.
        { "7E1", { 7, 2, 0, 0 }, ERROR_INVALID_PARAMETER, true },
        { "8N1", { 8, 0, 0, 0 }, NO_ERROR, false },
        { "8 mark", { 8, 3, 0, 0 }, ERROR_INVALID_PARAMETER, false },
        { "9 data bits", { 9, 0, 0, 0 }, ERROR_INVALID_PARAMETER, false },
        { "parity 5", { 8, 5, 0, 0 }, ERROR_INVALID_PARAMETER, false },
        { "stop bits 3", { 8, 0, 3, 0 }, ERROR_INVALID_PARAMETER, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Set(ASYNC_SETLINECTRL, c.ab, 4), c.rc) << c.name;
        EXPECT_EQ(pty.line().fTwoStopBits, c.fTwoStopBits) << c.name;
        EXPECT_EQ(pty.line().cDataBits, 8) << c.name;
    }
}

TEST_F(SerialRequests, DcbHandshakeAndTimeoutsReadBack)
{
    // Either bit 0x08 in fbCtl or the value 0x80 in the top two bits of fbFlow turns the tty's
    // handshake on. Those two bits count as a pair: 0xC0 contains 0x80 but means toggling, which
    // must leave the handshake off.
    struct Case {
        const char* name;
        BYTE fbCtl, fbFlow;
        bool fHandshake;
    } cases[] = {
        { "CTS output handshake", 0x09, 0x40, true },
        { "RTS input handshake", 0x01, 0x80, true },
        { "no handshake", 0x01, 0x40, false },
        { "RTS toggling", 0x01, 0xC0, false },
    };
    for (const Case& c : cases) {
        // Starts from the current block, so fields the test does not name go back as they were.
        DCBINFO dcb = GetDcb();
        dcb.usWriteTimeout = 300;
        dcb.usReadTimeout = 100;
        dcb.fbCtlHndShake = c.fbCtl;
        dcb.fbFlowReplace = c.fbFlow;
        dcb.fbTimeout = MODE_WAIT_READ_TIMEOUT;
        ASSERT_EQ(Set(ASYNC_SETDCBINFO, &dcb, sizeof dcb), 0u) << c.name;
        EXPECT_EQ(pty.line().fHardwareHandshake, c.fHandshake) << c.name;
        DCBINFO back = GetDcb();
        EXPECT_EQ(back.usWriteTimeout, 300u);
        EXPECT_EQ(back.usReadTimeout, 100u);
        EXPECT_EQ(back.fbCtlHndShake, c.fbCtl) << c.name;
        EXPECT_EQ(back.fbFlowReplace, c.fbFlow) << c.name;
        // The block that was set had none of the 0x90 bits, so they come from the driver's own
        // report.
        EXPECT_EQ(back.fbTimeout, MODE_WAIT_READ_TIMEOUT | 0x90)
            << c.name << ": a pty buffers on its own, and says so";
    }
}

TEST_F(SerialRequests, BuffersFlushBreaksToggle)
{
    // A nonzero start shows that the request stored the zero.
    USHORT usError = 0xFFFF;
    EXPECT_EQ(Get(ASYNC_SETBREAKON, &usError, 2), 0u);
    EXPECT_EQ(usError, 0u);
    EXPECT_EQ(Get(ASYNC_SETBREAKOFF, &usError, 2), 0u);
    pty.send("stale");
    for (ULONG function : { DEV_FLUSHOUTPUT, DEV_FLUSHINPUT })
        EXPECT_EQ(
            DosDevIOCtl(hf, IOCTL_GENERAL, function, nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
}

TEST_F(SerialRequests, UnknownOrShortRequestsFailWithAnErrorNumber)
{
    BYTE ab[16] = {};
    // Three ways of being unknown: the function within a known category, the category itself, and
    // the function in the general category.
    EXPECT_EQ(
        DosDevIOCtl(hf, IOCTL_ASYNC, 0x7F, ab, 16, nullptr, ab, 16, nullptr), ERROR_BAD_COMMAND);
    EXPECT_EQ(DosDevIOCtl(hf, 0x05, 0x01, ab, 16, nullptr, ab, 16, nullptr), ERROR_BAD_COMMAND);
    EXPECT_EQ(DosDevIOCtl(hf, IOCTL_GENERAL, 0x10, nullptr, 0, nullptr, nullptr, 0, nullptr),
        ERROR_BAD_COMMAND);
    // 10 bytes are too few for the block that the other tests fetch with 12. A null pointer with a
    // sufficient length is refused in the same way.
    EXPECT_EQ(Get(ASYNC_GETDCBINFO, ab, 10), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Get(ASYNC_GETDCBINFO, nullptr, 12), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Get(ASYNC_EXTGETBAUDRATE, ab, 14), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Set(ASYNC_SETDCBINFO, ab, 10), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Set(ASYNC_SETLINECTRL, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosDevIOCtl(HFILE(0x7FFFFFF0), IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, ab,
                  12, nullptr),
        ERROR_INVALID_HANDLE);
}

TEST(SerialRequestsOnOtherHandles, FilesAndDevicesThatAreNoTtyRefuseThem)
{
    for (const char* name : { "null", "/proc/self/stat" }) {
        HFILE hf = 0;
        ULONG ulAction = 0;
        // Read-only and shared, because /proc/self/stat cannot be opened for writing.
        ASSERT_EQ(DosOpen(name, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
            0u)
            << name;
        BYTE ab[15] = {};
        EXPECT_EQ(
            DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, ab, 12, nullptr),
            ERROR_BAD_COMMAND)
            << name;
        EXPECT_EQ(DosDevIOCtl(
                      hf, IOCTL_GENERAL, DEV_FLUSHINPUT, nullptr, 0, nullptr, nullptr, 0, nullptr),
            ERROR_BAD_COMMAND)
            << name;
        DosClose(hf);
    }
}

TEST_F(SerialRequests, SeamReportsBufferingRecordsAndFails)
{
    DosTestSetReportedBuffering(0x10 | 0x60 | 0x80);
    // The reported bits add up to 0xF0. The mask 0xF8 leaves out the low three bits, where the
    // read time-out mode lies.
    EXPECT_EQ(GetDcb().fbTimeout & 0xF8, 0xF0);
    std::vector<DosIoctlRecord> records;
    DosTestSetIoctlObserver([&](const DosIoctlRecord& r) { records.push_back(r); });
    DosTestFailIoctl(IOCTL_ASYNC, ASYNC_SETLINECTRL, ERROR_GEN_FAILURE);
    // The last byte is nonzero so that the recorded parameters show all four bytes arriving.
    BYTE abLine[4] = { 8, 0, 2, 1 };
    EXPECT_EQ(Set(ASYNC_SETLINECTRL, abLine, 4), ERROR_GEN_FAILURE);
    // GetDcb ran before the observer was set, so the failing request is the sole record; a failure
    // is recorded too, with its error number.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].function, ASYNC_SETLINECTRL);
    EXPECT_EQ(records[0].params, std::vector<BYTE>(abLine, abLine + 4));
    EXPECT_EQ(records[0].rc, ERROR_GEN_FAILURE);
    DosTestReset();
    EXPECT_EQ(GetDcb().fbTimeout & 0xF8, 0x90) << "a pty's own buffering again";
}

// DTR or RTS refused after the handshake was changed: the line is left as it was, not with
// CTS handshake on and the rest of the block unapplied.
TEST_F(SerialRequests, ADcbChangeThatFailsHalfwayLeavesTheLineAsItWas)
{
    const DCBINFO before = GetDcb();
    ASSERT_FALSE(pty.line().fHardwareHandshake);
    // Each field changed here is one that a half-applied block could leave behind.
    DCBINFO dcb = before;
    dcb.usWriteTimeout = 300;
    dcb.usReadTimeout = 100;
    dcb.fbCtlHndShake = MODE_DTR_CONTROL | MODE_CTS_HANDSHAKE;
    dcb.fbTimeout = MODE_WAIT_READ_TIMEOUT;
    dcb.bXONChar = 0x01;
    DosTestFailModemLines(ERROR_GEN_FAILURE);
    EXPECT_EQ(Set(ASYNC_SETDCBINFO, &dcb, sizeof dcb), ERROR_GEN_FAILURE);
    EXPECT_FALSE(pty.line().fHardwareHandshake) << "the handshake stayed changed";
    const DCBINFO after = GetDcb();
    // GetDcb fills both blocks with memcpy, so the comparison covers all their bytes, including
    // fields this test does not set.
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0) << "the block changed";

    DosTestFailModemLines(NO_ERROR);
    // The same block now succeeds, which shows that the injected failure, and not the block,
    // caused the refusal.
    EXPECT_EQ(Set(ASYNC_SETDCBINFO, &dcb, sizeof dcb), 0u);
    EXPECT_TRUE(pty.line().fHardwareHandshake);
    EXPECT_EQ(GetDcb().bXONChar, 0x01);
}

// Output a held line cannot send (the peer reads nothing, the driver reports bytes queued that
// never go) is discarded before the break and before the close, which would otherwise wait for
// it without a limit.
TEST_F(SerialRequests, OutputALineCannotSendIsDiscardedBeforeTheBreakAndTheClose)
{
    DCBINFO dcb = GetDcb();
    // A short limit in hundredths of a second, so that the blocked write below ends soon.
    dcb.usWriteTimeout = 10;
    ASSERT_EQ(Set(ASYNC_SETDCBINFO, &dcb, sizeof dcb), 0u);
    const std::string block(1024 * 1024, 'x');
    ULONG cb = 0;
    ASSERT_EQ(DosWrite(hf, block.data(), ULONG(block.size()), &cb), ERROR_WRITE_FAULT)
        << "the pty's buffer is full";

    DosTestSetStuckOutput(100);
    // Starts as 99 so that a 0 shows the observer ran during the break and found the queue empty.
    ULONG cbQueuedAtBreak = 99;
    DosTestSetIoctlObserver([&](const DosIoctlRecord& r) {
        if (r.function == ASYNC_SETBREAKON)
            cbQueuedAtBreak = DosTestStuckOutput();
    });
    USHORT usError = 0;
    EXPECT_EQ(Get(ASYNC_SETBREAKON, &usError, 2), 0u);
    EXPECT_EQ(cbQueuedAtBreak, 0u) << "the output was still queued at the break";
    EXPECT_EQ(Get(ASYNC_SETBREAKOFF, &usError, 2), 0u);

    // Set again because the break has just emptied the queue; the close needs output of its own to
    // discard.
    DosTestSetStuckOutput(100);
    ASSERT_EQ(DosClose(hf), 0u);
    EXPECT_EQ(DosTestStuckOutput(), 0u) << "the close left the output queued";
    ULONG ulAction = 0;
    // Opening again with all sharing denied shows that the close released the device, and gives
    // TearDown a valid handle.
    EXPECT_EQ(
        DosOpen(pty.slavePath().c_str(), &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
            OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr),
        0u);
}
