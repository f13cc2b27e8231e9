// The serial port operations on real pseudo-terminals, with the device layer's seam where a test
// needs a driver of another kind (a UART with a FIFO) or a failing request.
#include "serial/port.h"

#include "base/appdata.h"
#include "platform/dos/dosdevice.h"
#include "platform/dos/dosmodem.h"
#include "seams/dostest.h"
#include "serial/link.h"
#include "support/pm_fixture.h"
#include "support/process.h"
#include "support/pty.h"

#include <gtest/gtest.h>

#include "support/tempdir.h"
#include "support/wait.h"

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;

namespace {

constexpr APIRET FAILED = ERROR_GEN_FAILURE; // 31

// Each test gets its own pseudo-terminal pair, a zeroed AppData pointed at the slave side, and a
// list of the driver requests made since the last clear. A test calls Open, changes settings in
// app, runs one of the port operations, and then checks the return code, the requests in records
// and the message boxes in boxes.
class Port : public testsupport::PmFixture {
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        app.pszDevice = CopyString(pty.slavePath().c_str());
        app.LineSpeed = { 19200, 0 };
        app.LineControl = { 8, 0, 2, 0 };
        app.DcbParameters = { 1, 0, 1, 8, 16 };
        app.PresentationParameters = { 1, 0, 500, 100 };
        // The callback captures this and writes to records, so it must not outlive the fixture.
        // TearDown resets the seam for that reason.
        DosTestSetIoctlObserver([this](const DosIoctlRecord& r) { records.push_back(r); });
    }
    void TearDown() override
    {
        // hCom is 0 while nothing has been opened and HFILE_INVALID after a failed Open, and
        // neither is a handle to close. A test that closes the handle itself has to put 0 back, or
        // it would be closed a second time here.
        if (app.hCom && app.hCom != HFILE_INVALID)
            DosClose(app.hCom);
        // The seam's settings live outside the fixture, and several tests end with a forced
        // failure or a reported FIFO state still in place. Without the reset these would carry
        // over into the next test.
        DosTestReset();
        FreeString(app.pszDevice);
        PmFixture::TearDown();
    }

    // Opens the pty with the settings of SetUp. The ASSERT leaves just this helper and not the
    // calling test, which then goes on with HFILE_INVALID in hCom.
    void Open()
    {
        app.hCom = OpenPort(&app);
        ASSERT_NE(app.hCom, HFILE_INVALID);
        // Requests made while opening are dropped, so a test sees those of the operation it calls
        // afterwards.
        records.clear();
    }
    // Gives the requests in the order they were made, each packed into one number with the
    // category above bit 16 and the function below it. ASYNC() and GENERAL() build the same
    // numbers for the expected lists.
    std::vector<ULONG> Functions() const
    {
        std::vector<ULONG> functions;
        for (const DosIoctlRecord& r : records)
            functions.push_back(r.category << 16 | r.function);
        return functions;
    }
    // Finds the first async request with this function, or null if there was none. The pointer
    // goes into records, so it is invalid once records is cleared or another request is added.
    const DosIoctlRecord* Find(ULONG function) const
    {
        for (const DosIoctlRecord& r : records)
            if (r.category == IOCTL_ASYNC && r.function == function)
                return &r;
        return nullptr;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Box& b : boxes)
            texts.push_back(b.text);
        return texts;
    }

    testsupport::PtyPair pty;
    AppData app {};
    std::vector<DosIoctlRecord> records;
};

// Packs a function the way Functions() does, so that a whole sequence, order included, can be
// compared in one EXPECT_EQ.
constexpr ULONG ASYNC(ULONG function)
{
    return IOCTL_ASYNC << 16 | function;
}
constexpr ULONG GENERAL(ULONG function)
{
    return IOCTL_GENERAL << 16 | function;
}

} // namespace

// ---- The device control block ---------------------------------------------------------------

struct DcbCase {
    const char* name;
    int reported; // bits 3-7 of fbTimeout the driver reports
    DCBPARAMETERS params;
    // Expected values of bytes 4, 5 and 6 of the block sent with ASYNC_SETDCBINFO.
    BYTE fbCtl, fbFlow, fbTimeout;
    // Whether the box about missing extended hardware buffering is expected.
    bool fMessage;
};

void PrintTo(const DcbCase& c, std::ostream* os)
{
    *os << c.name;
}

class DcbComputation : public Port, public ::testing::WithParamInterface<DcbCase> { };

// Compares the block read from the driver with the block written back. This shows which bytes come
// from the settings and which are passed through.
TEST_P(DcbComputation, WritesTheBlockFromTheSettingsAndWhatTheDriverReports)
{
    const DcbCase& c = GetParam();
    Open();
    DosTestSetReportedBuffering(c.reported);
    app.DcbParameters = c.params;
    ASSERT_EQ(ConfigurePort(&app), 0u);
    EXPECT_EQ(Functions(),
        (std::vector<ULONG> {
            ASYNC(ASYNC_GETDCBINFO), ASYNC(ASYNC_SETDCBINFO), ASYNC(ASYNC_SETLINECTRL) }));
    const DosIoctlRecord* pGet = Find(ASYNC_GETDCBINFO);
    const DosIoctlRecord* pSet = Find(ASYNC_SETDCBINFO);
    // Both pointers are checked before use, since a missing request would make Find return null.
    ASSERT_TRUE(pGet && pSet);
    EXPECT_EQ(pGet->data.size(), 12u);
    ASSERT_EQ(pSet->params.size(), 12u);
    // The first four bytes are two little-endian words, the same in every case: 0x012C is a write
    // time-out of 300 hundredths of a second (3 s), and 0x0064 is a read time-out of 100 (1 s).
    // The three flag bytes that vary follow.
    EXPECT_EQ(Bytes(pSet->params.begin(), pSet->params.begin() + 7),
        (Bytes { 0x2C, 0x01, 0x64, 0x00, c.fbCtl, c.fbFlow, c.fbTimeout }));
    EXPECT_EQ(Bytes(pSet->params.begin() + 7, pSet->params.begin() + 11),
        Bytes(pGet->data.begin() + 7, pGet->data.begin() + 11))
        << "bytes 7-10 stay as read";
    if (c.fMessage)
        EXPECT_EQ(Texts(),
            std::vector<std::string> {
                pty.slavePath() + " does not support extended hardware buffering" });
    else
        EXPECT_TRUE(boxes.empty());
}

// The values are built from the bits of fbTimeout: 0x10 is FIFO on, 0x08 FIFO off, 0x60 masks the
// receive trigger (0x00, 0x20, 0x40, 0x60 for 1, 4, 8, 14) and 0x80 is a transmit load of 16. With
// none of them set, the driver reports no FIFO at all.
constexpr int FIFO_AT_8 = 0x10 | 0x40 | 0x80;
constexpr int FIFO_AT_14 = 0x10 | 0x60 | 0x80;
constexpr int FIFO_OFF = 0x08;
constexpr int NO_FIFO = 0x00;

// The settings are CTS handshake, RTS handshake, extended buffering, receive trigger and transmit
// load. In WorkedExample, CTS adds 0x08 to 0x01 and gives 0x09, RTS without handshake gives 0x40,
// and the last byte is 0x04 (wait for the read time-out) + 0x10 + 0x40 (trigger 8) + 0x80 (load
// 16) = 0xD4. With buffering not wanted, a FIFO gets 0x08 and the byte is 0x0C; without a FIFO it
// stays 0x04. The "Other" cases pin the fallback: trigger 2 is written as 14, load 0 as 16.
INSTANTIATE_TEST_SUITE_P(Cases, DcbComputation,
    ::testing::Values(
        DcbCase { "WorkedExample", FIFO_AT_8, { 1, 0, 1, 8, 16 }, 0x09, 0x40, 0xD4, false },
        DcbCase { "WorkedExampleWithoutFifo", NO_FIFO, { 1, 0, 1, 8, 16 }, 0x09, 0x40, 0x04, true },
        DcbCase {
            "NoFifoBufferingNotWanted", NO_FIFO, { 1, 0, 0, 8, 16 }, 0x09, 0x40, 0x04, false },
        DcbCase { "FifoBufferingNotWantedIsSwitchedOff", FIFO_AT_8, { 1, 0, 0, 8, 16 }, 0x09, 0x40,
            0x0C, false },
        DcbCase {
            "FifoReportedOffCountsAsFifo", FIFO_OFF, { 1, 0, 1, 8, 16 }, 0x09, 0x40, 0xD4, false },
        DcbCase { "Trigger1", FIFO_AT_14, { 1, 0, 1, 1, 16 }, 0x09, 0x40, 0x94, false },
        DcbCase { "Trigger4DriverAt14", FIFO_AT_14, { 1, 0, 1, 4, 16 }, 0x09, 0x40, 0xB4, false },
        DcbCase { "Trigger8", FIFO_AT_14, { 1, 0, 1, 8, 16 }, 0x09, 0x40, 0xD4, false },
        DcbCase { "Trigger14DriverAt1", 0x10, { 1, 0, 1, 14, 16 }, 0x09, 0x40, 0xF4, false },
        DcbCase {
            "TriggerOtherIsFourteen", FIFO_AT_8, { 1, 0, 1, 2, 16 }, 0x09, 0x40, 0xF4, false },
        DcbCase { "TxLoad1", FIFO_AT_8, { 1, 0, 1, 8, 1 }, 0x09, 0x40, 0x54, false },
        DcbCase { "TxLoadOtherIsSixteen", FIFO_AT_8, { 1, 0, 1, 8, 0 }, 0x09, 0x40, 0xD4, false },
        DcbCase {
            "RtsHandshakeIsToggling", FIFO_AT_8, { 1, 1, 1, 8, 16 }, 0x09, 0xC0, 0xD4, false },
        DcbCase { "NoCtsHandshake", FIFO_AT_8, { 0, 0, 1, 8, 16 }, 0x01, 0x40, 0xD4, false },
        DcbCase {
            "FlagsAreNonzeroNotOne", FIFO_AT_8, { 7, 2, 9, 8, 16 }, 0x09, 0xC0, 0xD4, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A pty, like an adapter on USB, buffers in its own hardware: the default settings ask for
// extended buffering, and it is met there without a word.
TEST_F(Port, APtyTakesExtendedBufferingWithoutAMessage)
{
    Open();
    // Guards the premise: if buffering were not asked for, the missing message would prove
    // nothing.
    ASSERT_EQ(ULONG(app.DcbParameters.fExtBuffering), 1u);
    EXPECT_EQ(ConfigurePort(&app), 0u);
    const DosIoctlRecord* pSet = Find(ASYNC_SETDCBINFO);
    ASSERT_TRUE(pSet);
    // No buffering state is injected here, so the byte rests on what the pty itself reports. It
    // equals the WorkedExample result for a UART with a FIFO.
    EXPECT_EQ(pSet->params[6], 0xD4);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(Port, ConfigurationStopsAtTheFirstFailingRequest)
{
    struct Case {
        ULONG failing;
        std::string message;
        // The requests expected up to and including the failing one. The observer records a
        // refused request too, so the list ends with it, and anything sent afterwards would make
        // the comparison fail.
        std::vector<ULONG> sent;
    } cases[] = {
        { ASYNC_GETDCBINFO, "Error 31 obtaining flow control parameters (DCB)",
            { ASYNC(ASYNC_GETDCBINFO) } },
        { ASYNC_SETDCBINFO, "Error 31 setting flow control parameters (DCB)",
            { ASYNC(ASYNC_GETDCBINFO), ASYNC(ASYNC_SETDCBINFO) } },
        { ASYNC_SETLINECTRL,
            "Error 31 setting Databits, Parity, Stopbits\nThe device refused this data format (a "
            "pseudo-terminal takes only 8 data bits without parity): choose another under "
            "Settings",
            { ASYNC(ASYNC_GETDCBINFO), ASYNC(ASYNC_SETDCBINFO), ASYNC(ASYNC_SETLINECTRL) } },
    };
    Open();
    app.DcbParameters.fExtBuffering = 0; // no buffering message in the way
    for (const Case& c : cases) {
        DosTestFailIoctl(IOCTL_ASYNC, c.failing, FAILED);
        records.clear();
        boxes.clear();
        EXPECT_EQ(ConfigurePort(&app), FAILED) << c.message;
        EXPECT_EQ(Functions(), c.sent) << c.message;
        EXPECT_EQ(Texts(), std::vector<std::string> { c.message });
        // A code of 0 lifts the forced failure. If it stayed, the second case would already stop
        // at ASYNC_GETDCBINFO and never reach the request it is about.
        DosTestFailIoctl(IOCTL_ASYNC, c.failing, 0);
    }
}

// A device that is no serial port: the first line of the message stays as it was, a second
// says what happened and what to do.
TEST_F(Port, ADeviceThatIsNoSerialPortIsCalledSo)
{
    testsupport::TempDir dir { "pelmar-port-dir" };
    const std::string null = testsupport::NullDevice(dir.path());
    struct Case {
        const char* name;
        std::string device;
        std::string box;
    };
    const Case cases[] = {
        { "a directory", dir.path().string(),
            "Couldn't open '" + dir.path().string()
                + "'\nIt is a directory, not a serial device: choose a device under Settings" },
        { "not a serial port", null,
            "Error 22 obtaining flow control parameters (DCB)\n'" + null
                + "' is not a serial port: choose a serial device under Settings" },
    };
    app.DcbParameters.fExtBuffering = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // app.pszDevice owns its string, so the old one is freed before it is replaced. TearDown
        // frees the last one.
        FreeString(app.pszDevice);
        app.pszDevice = CopyString(c.device.c_str());
        app.hCom = OpenPort(&app);
        // The two cases fail at different points. The directory is refused by OpenPort, while the
        // other device opens and is refused at the first request of ConfigurePort. Either way
        // exactly one box must appear.
        if (app.hCom != HFILE_INVALID) {
            ConfigurePort(&app);
            DosClose(app.hCom);
        }
        // Clears a handle closed above as well as HFILE_INVALID, so TearDown has nothing left to
        // close.
        app.hCom = 0;
        EXPECT_EQ(Texts(), std::vector<std::string> { c.box });
    }
}

// ---- Line settings on the device ------------------------------------------------------------

TEST_F(Port, LineSettingsReachTheDevice)
{
    struct Case {
        ULONG ulRate;
        BYTE bStopBits;
        ULONG fCts;
    } cases[] = { { 19200, 2, 1 }, { 28800, 0, 0 }, { 115200, 2, 0 }, { 2400, 0, 1 } };
    // The port stays open over all cases, so each must undo what the one before it set on the
    // line, such as two stop bits or the handshake.
    Open();
    app.DcbParameters.fExtBuffering = 0;
    for (const Case& c : cases) {
        app.LineSpeed = { c.ulRate, 0 };
        app.LineControl.bStopBits = c.bStopBits;
        app.DcbParameters.fCtsHandshake = c.fCts;
        EXPECT_EQ(ConfigurePort(&app), 0u);
        // ConfigurePort sends no bit rate. That takes this separate call, and without it the rate
        // check below would see an old value.
        EXPECT_EQ(SetLineSpeed(&app), 0u);
        testsupport::PtyLine line = pty.line();
        EXPECT_EQ(line.ulRate, c.ulRate);
        EXPECT_EQ(line.fTwoStopBits, c.bStopBits == 2) << c.ulRate;
        EXPECT_EQ(line.fHardwareHandshake, c.fCts != 0) << c.ulRate;
        EXPECT_EQ(line.cDataBits, 8);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Port, TheLineControlBlockGoesOutWhole)
{
    Open();
    // The fourth byte differs from the 0 of SetUp, so the comparison shows that it is passed on
    // and not filled in.
    app.LineControl = { 8, 0, 2, 1 };
    ConfigurePort(&app);
    const DosIoctlRecord* pLine = Find(ASYNC_SETLINECTRL);
    ASSERT_TRUE(pLine);
    EXPECT_EQ(pLine->params, (Bytes { 8, 0, 2, 1 }));
    records.clear();
    app.LineSpeed = { 28800, 7 };
    SetLineSpeed(&app);
    ASSERT_TRUE(Find(ASYNC_EXTSETBAUDRATE));
    // The rate goes out as a 32-bit little-endian number followed by the fraction byte: 28800 is
    // 0x7080, hence 0x80, 0x70, 0, 0, and then the 7.
    EXPECT_EQ(Find(ASYNC_EXTSETBAUDRATE)->params, (Bytes { 0x80, 0x70, 0x00, 0x00, 7 }));
}

TEST_F(Port, AFormatTheDeviceCannotCarryIsReported)
{
    Open();
    app.DcbParameters.fExtBuffering = 0;
    app.LineControl = { 7, 2, 0, 0 }; // a pty carries 8 data bits without parity only
    // Nothing is injected here. The refusal comes from setting the format on a real pty, so the
    // message carries 87 instead of the 31 of the forced failures.
    EXPECT_EQ(ConfigurePort(&app), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Texts(),
        std::vector<std::string> {
            "Error 87 setting Databits, Parity, Stopbits\nThe device refused this data format (a "
            "pseudo-terminal takes only 8 data bits without parity): choose another under "
            "Settings" });
}

TEST_F(Port, SetLineSpeedReportsAFailure)
{
    Open();
    // A rate of 0 is refused without any help from the seam. The forced failure is set after this
    // call, so the first box shows the error of the rate itself.
    app.LineSpeed = { 0, 0 };
    EXPECT_EQ(SetLineSpeed(&app), ERROR_INVALID_PARAMETER);
    DosTestFailIoctl(IOCTL_ASYNC, ASYNC_EXTSETBAUDRATE, FAILED);
    app.LineSpeed = { 19200, 0 };
    EXPECT_EQ(SetLineSpeed(&app), FAILED);
    // Boxes add up over both calls, so their order is checked too. The code is padded to four
    // digits, 87 becoming Sys0087.
    EXPECT_EQ(Texts(),
        (std::vector<std::string> {
            "Sys0087: SetBps() error\nThe device refused the bit rate of 0 bit/s: choose another "
            "speed under Settings",
            "Sys0031: SetBps() error\nThe device refused the bit rate of 19200 bit/s: choose "
            "another speed under Settings" }));
}

// ---- Opening --------------------------------------------------------------------------------

// The first line is the name as given; a second says why, in words a user can act on. The
// permission cases run as user nobody, whom neither the group dialout nor root's files admit.
TEST_F(Port, AFailedOpenSaysWhy)
{
    constexpr uid_t NOBODY = 65534;
    // The directory is opened to 0755 so that user nobody can get as far as the files. The refusal
    // then comes from the mode of the file and not from the path to it.
    testsupport::TempDir tmp { "pelmar-open" };
    ::chmod(tmp.path().c_str(), 0755);
    const std::string dialoutFile = (tmp.path() / "dialout").string();
    const std::string ownerFile = (tmp.path() / "owner").string();
    testsupport::WriteFile(dialoutFile, "");
    testsupport::WriteFile(ownerFile, "");
    // Group 20 is the one the expected message calls dialout. Mode 0660 admits that group, so
    // joining it would help, and the message says so. The owner's file has 0600, where no group
    // membership helps, and its message is the bare "Permission denied".
    ASSERT_EQ(::chown(dialoutFile.c_str(), 0, 20), 0);
    ASSERT_EQ(::chmod(dialoutFile.c_str(), 0660), 0);
    ASSERT_EQ(::chmod(ownerFile.c_str(), 0600), 0);
    testsupport::PtyPair dialoutPty;
    ASSERT_EQ(::chown(dialoutPty.slavePath().c_str(), 0, 20), 0);
    ASSERT_EQ(::chmod(dialoutPty.slavePath().c_str(), 0660), 0);
    // ModemManager probing a port holds it with the exclusive flag set.
    testsupport::PtyPair probedPty;
    // timeout ends it should the test die; it passes SIGTERM on.
    const pid_t probing
        = testsupport::Spawn({ "timeout", "300", PELMAR_FAKE_MODEMMANAGER, probedPty.slavePath() });
    ASSERT_GT(probing, 0);
    // Ends the helper process however the test is left, including by a failed ASSERT or a skip,
    // and waits for it so that no zombie remains.
    struct EndProbe {
        pid_t pid;
        ~EndProbe()
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } endProbe { probing };
    // The helper needs time to start and take the port. Opening before it is listed as the holder
    // could succeed or give another message.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        char szHolder[64] = "";
        return DosQueryDeviceHolder(probedPty.slavePath().c_str(), szHolder, sizeof szHolder)
            == NO_ERROR
            && std::string(szHolder) == "ModemManager";
    })) << "the stand-in for ModemManager did not take the port";
    const std::string notInDialout = "Permission denied: your user is not in the group 'dialout' "
                                     "(sudo adduser $USER dialout, then log in again)";
    struct Row {
        const char* name;
        std::string device;
        bool fAsNobody;
        std::string reason;
    };
    const Row rows[] = {
        { "no device named", "", false, "No device is set: choose one under Settings" },
        { "a missing adapter", "ttyPelmarMissing", false,
            "No such device: is the adapter plugged in?" },
        { "a missing path", "/dev/serial/by-id/pelmar-missing", false,
            "No such device: is the adapter plugged in?" },
        { "a port in use", pty.slavePath(), false, "The device is in use by another program" },
        { "a port ModemManager probes", probedPty.slavePath(), false,
            "The device is in use by ModemManager, which probes new adapters for a modem: try "
            "again in a few seconds\nA udev rule keeps it away from the adapter (see man "
            "pelmar)" },
        { "a port of a group the user is not in", dialoutPty.slavePath(), true, notInDialout },
        { "a file of a group the user is not in", dialoutFile, true, notInDialout },
        { "a file only its owner may open", ownerFile, true, "Permission denied" },
    };
    Open(); // holds the pty
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreeString(app.pszDevice);
        app.pszDevice = CopyString(row.device.c_str());
        std::string shown;
        if (!row.fAsNobody) {
            boxes.clear();
            // The result is not stored in app.hCom, which still has the handle from Open. That
            // handle keeps the pty busy for the "port in use" row and is closed by TearDown.
            EXPECT_EQ(OpenPort(&app), HFILE_INVALID);
            ASSERT_EQ(boxes.size(), 1u);
            shown = boxes[0].text;
        } else {
            if (::geteuid() != 0)
                GTEST_SKIP() << "only root can run a case as user nobody";
            int afd[2];
            ASSERT_EQ(::pipe(afd), 0);
            // Giving up root cannot be undone within a process, so the open runs in a child. Its
            // box exists just in the child's copy of the memory, and the text comes back through
            // the pipe.
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(afd[0]);
                // The order matters: after setuid the process may no longer change its groups.
                // setgroups drops the supplementary groups inherited from root, which might
                // include dialout. The exit codes 3, 4 and 5 tell which step failed, and _exit
                // skips the destructors, which would otherwise remove the parent's files and
                // signal its helper.
                if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
                    ::_exit(3);
                boxes.clear();
                if (OpenPort(&app) != HFILE_INVALID || boxes.size() != 1)
                    ::_exit(4);
                const std::string& text = boxes[0].text;
                ::_exit(::write(afd[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 5);
            }
            ::close(afd[1]);
            char ach[1024];
            ssize_t cb;
            // The loop ends when every write end is closed. The parent therefore closes its own
            // copy first, or the read would wait forever after the child has gone.
            while ((cb = ::read(afd[0], ach, sizeof ach)) > 0)
                shown.append(ach, size_t(cb));
            ::close(afd[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_EQ(shown, "Couldn't open '" + row.device + "'\n" + row.reason);
    }
}

// ---- The highest bit rate -------------------------------------------------------------------

TEST_F(Port, QueryMaxSpeedOnlyAsksACharacterDevice)
{
    char achFile[] = "/tmp/pelmar-port-XXXXXX";
    int fdFile = ::mkstemp(achFile);
    ASSERT_GE(fdFile, 0);
    ::close(fdFile);
    int fdsPipe[2];
    ASSERT_EQ(::pipe(fdsPipe), 0);
    // Opening the pipe by this path gives a handle from DosOpen, as the test needs, for something
    // that is neither a file on disk nor a character device.
    const std::string pipePath = "/proc/self/fd/" + std::to_string(fdsPipe[0]);

    // The empty name stands for no open port: DosOpen is skipped and hCom stays 0.
    for (const std::string& name : { std::string(), std::string(achFile), pipePath }) {
        HFILE hf = 0;
        ULONG ulAction = 0;
        if (!name.empty()) {
            ASSERT_EQ(
                DosOpen(name.c_str(), &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
                0u)
                << name;
        }
        app.hCom = hf;
        EXPECT_EQ(QueryMaxSpeed(&app), 0u) << name;
        if (hf)
            DosClose(hf);
    }
    // The last handle was closed in the loop, so it must not remain in app.
    app.hCom = 0;
    EXPECT_TRUE(records.empty()) << "no request for anything but a device";
    EXPECT_TRUE(boxes.empty());
    ::unlink(achFile);
    ::close(fdsPipe[0]);
    ::close(fdsPipe[1]);

    Open();
    EXPECT_EQ(QueryMaxSpeed(&app), 115200u);
    DosTestFailIoctl(IOCTL_ASYNC, ASYNC_EXTGETBAUDRATE, FAILED);
    // A refused request gives 0 like a handle that is no device, but with a message. The earlier
    // handles had to give 0 silently.
    EXPECT_EQ(QueryMaxSpeed(&app), 0u);
    EXPECT_EQ(Texts(), std::vector<std::string> { "Sys0031: Get Extended Baud Rate failed\n" });
}

// ---- The break ------------------------------------------------------------------------------

TEST_F(Port, SendBreakHoldsTheBreakThenFlushesOutputBeforeInput)
{
    Open();
    pty.send("sent before the break");
    const auto start = std::chrono::steady_clock::now();
    SendBreak(&app);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // Output is flushed before input, and both flushes come after the break has ended. The flushes
    // are general device requests, not async ones, hence the other category.
    ASSERT_EQ(Functions(),
        (std::vector<ULONG> { ASYNC(ASYNC_SETBREAKON), ASYNC(ASYNC_SETBREAKOFF),
            GENERAL(DEV_FLUSHOUTPUT), GENERAL(DEV_FLUSHINPUT) }));
    EXPECT_EQ(records[0].data.size(), 2u) << "the COM error word";
    // The three waits are 200 ms before the break, 1000 ms during it and 600 ms before the flush,
    // 1800 ms in all. The whole call must take at least 1 ms more. These are lower bounds, so a
    // slow machine does not fail them.
    EXPECT_GE(records[0].time - start, 200ms);
    EXPECT_GE(records[1].time - records[0].time, 1000ms);
    EXPECT_GE(records[2].time - records[1].time, 600ms);
    EXPECT_GE(elapsed, 1801ms);
    EXPECT_TRUE(boxes.empty());

    // What the peer sent before the flush is gone; what it sends after arrives.
    pty.send("after");
    // The block is read first and written back with just the time-out and read mode changed, which
    // keeps the other settings of the open port.
    BYTE ab[12] = {};
    DosDevIOCtl(app.hCom, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, ab, 12, nullptr);
    ab[2] = 100; // read time-out 1 s, wait for something
    ab[3] = 0;
    ab[6] = MODE_WAIT_READ_TIMEOUT;
    DosDevIOCtl(app.hCom, IOCTL_ASYNC, ASYNC_SETDCBINFO, ab, 12, nullptr, nullptr, 0, nullptr);
    std::string got;
    char ach[64];
    ULONG cb = 0;
    // Text may arrive in pieces, so reading goes on until the 5 bytes of "after" are there. A read
    // that times out returns 0 bytes and ends the loop, so lost text fails the comparison instead
    // of hanging the test.
    while (got.size() < 5 && DosRead(app.hCom, ach, sizeof ach, &cb) == 0 && cb > 0)
        got.append(ach, cb);
    // Text left over from before the break would be read first and show up here, so equality
    // proves both that the flush worked and that later input survives.
    EXPECT_EQ(got, "after");
}
