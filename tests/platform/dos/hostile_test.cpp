// A network port against servers that flood it with commands or data: the requests the window
// thread makes (the flushes, the settings, the break) never wait on the server, a reader sees
// no command bytes as data, memory stays bounded, and a server that does not take our answers
// has its connection given up.
#include "platform/dos/dosdevice.h"
#include "support/hostile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using testsupport::HostileServer;
using Clock = std::chrono::steady_clock;

namespace {

// The flags open only what already exists, so a name that leads nowhere is an error, and the share
// mode denies other openers while the handle lives. What DosOpen reports in ulAction is dropped.
APIRET Open(const std::string& name, HFILE* phf)
{
    ULONG ulAction = 0;
    return DosOpen(name.c_str(), phf, &ulAction, 0, FILE_NORMAL,
        OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
        OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, nullptr);
}

// Sends one request whose input is the parameter packet alone; the error word that comes back as
// data is not looked at. The const_cast is there because DosDevIOCtl takes a plain pointer. A
// function without parameters passes nullptr and 0.
APIRET Request(HFILE hf, ULONG category, ULONG function, const void* pParams, ULONG cbParams)
{
    USHORT usComError = 0;
    return DosDevIOCtl(hf, category, function, const_cast<void*>(pParams), cbParams, nullptr,
        &usComError, sizeof usComError, nullptr);
}

// AddressSanitizer keeps freed memory in its quarantine (a quarter of a gigabyte), so that the
// resident size there says nothing of the program's own: the bound holds in the other builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool RSS_MEANINGFUL = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test needs an #if of its own: a preprocessor without __has_feature could not parse
// the call, even behind defined() and &&.
constexpr bool RSS_MEANINGFUL = false;
#else
constexpr bool RSS_MEANINGFUL = true;
#endif
#else
constexpr bool RSS_MEANINGFUL = true;
#endif

// Resident size of this process in KiB: for "VmRSS:   5124 kB" substr(6) drops the label, and stol
// skips the blanks and stops before the unit, giving 5124. Without such a line the result is 0,
// and the growth computed from it is 0 as well.
long RssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Reads as the program's reader does, until the handle closes or a read fails.
struct Reader {
    explicit Reader(HFILE hf)
        : thread([this, hf] {
            char ach[512];
            for (;;) {
                ULONG cb = 0;
                const APIRET rc = DosRead(hf, ach, sizeof ach, &cb);
                // Counted before rc is looked at, so that bytes delivered along with an error are
                // not missed. A read that times out with 0 bytes and no error just goes round
                // again.
                cbData += cb;
                if (rc != NO_ERROR) {
                    rcEnd = rc;
                    tEnd = Clock::now();
                    break;
                }
            }
            // Set last: rcEnd and tEnd are plain fields, so another thread may read them only
            // after it has seen fEnded true or has joined the thread.
            fEnded = true;
        })
    {
    }
    // The join waits for a read to fail, so the handle must be closed, or the connection ended,
    // before a Reader goes out of scope; otherwise this blocks for good. A test may also join
    // earlier itself.
    ~Reader()
    {
        if (thread.joinable())
            thread.join();
    }
    std::atomic<long long> cbData { 0 };
    std::atomic<bool> fEnded { false };
    APIRET rcEnd = 0;
    Clock::time_point tEnd {};
    // Must stay the last member: members are initialised in order of declaration, and the thread
    // uses the others as soon as it starts.
    std::thread thread;
};

// What the window thread asks of the port at a link start and at an Esc, each request timed.
long LongestRequestMs(HFILE hf, std::chrono::milliseconds duration)
{
    // The port's present settings are read first, so that only the time-outs and the read mode
    // differ in what is sent back.
    DCBINFO dcb {};
    BYTE ab[12] = {};
    ULONG cbData = sizeof ab;
    DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, ab, sizeof ab, &cbData);
    std::memcpy(&dcb, ab, sizeof dcb);
    // The program's time-outs: reads of a second, writes of three.
    dcb.usReadTimeout = 100;
    dcb.usWriteTimeout = 300;
    // The no-wait bits are cleared before the new mode is set, so that none of them lingers beside
    // it; the remaining bits stay as the port gave them.
    dcb.fbTimeout = BYTE((dcb.fbTimeout & ~MODE_NOWAIT_READ_TIMEOUT) | MODE_WAIT_READ_TIMEOUT);
    const BYTE line[3] = { 8, 0, 2 };
    // Low byte first: 0x4B is 75, and 75 * 256 = 19200.
    const BYTE rate[5] = { 0x00, 0x4B, 0x00, 0x00, 0 }; // 19200
    long msLongest = 0;
    const auto tEnd = Clock::now() + duration;
    // The deadline is looked at between rounds only, so a round of slow requests is finished and
    // can overrun the duration.
    while (Clock::now() < tEnd) {
        const std::pair<ULONG, ULONG> requests[] = { { IOCTL_ASYNC, ASYNC_SETDCBINFO },
            { IOCTL_ASYNC, ASYNC_SETLINECTRL }, { IOCTL_ASYNC, ASYNC_EXTSETBAUDRATE },
            { IOCTL_ASYNC, ASYNC_SETBREAKON }, { IOCTL_ASYNC, ASYNC_SETBREAKOFF },
            { IOCTL_GENERAL, DEV_FLUSHOUTPUT }, { IOCTL_GENERAL, DEV_FLUSHINPUT } };
        for (const auto& [category, function] : requests) {
            // This choice and the one for cbParams must name the same functions, or a packet would
            // go out with another's length.
            const void* pParams = function == ASYNC_SETDCBINFO ? static_cast<const void*>(&dcb)
                : function == ASYNC_SETLINECTRL                ? line
                : function == ASYNC_EXTSETBAUDRATE             ? rate
                                                               : nullptr;
            const ULONG cbParams = function == ASYNC_SETDCBINFO ? sizeof dcb
                : function == ASYNC_SETLINECTRL                 ? sizeof line
                : function == ASYNC_EXTSETBAUDRATE              ? sizeof rate
                                                                : 0;
            const auto t0 = Clock::now();
            // The result is ignored, since only the time counts: a request may fail once the
            // connection has been given up.
            Request(hf, category, function, pParams, cbParams);
            msLongest = std::max<long>(msLongest,
                long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0)
                         .count()));
        }
        std::this_thread::sleep_for(10ms);
    }
    return msLongest;
}

} // namespace

TEST(NetworkFlood, NoServerHoldsTheRequestsAndNoCommandBecomesData)
{
    struct Row {
        const char* name;
        HostileServer::Kind kind;
        bool fGivenUp; // the server takes none of our answers: the connection must end
    };
    const Row rows[] = {
        { "an endless subnegotiation", HostileServer::Kind::EndlessSb, false },
        { "a NOP flood", HostileServer::Kind::NopFlood, false },
        { "WILL and DO for every option, read", HostileServer::Kind::WillFlood, false },
        { "WILL and DO for every option, not read", HostileServer::Kind::WillFloodNoRead, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostileServer server(row.kind);
        // Taken after the server is built, so that its construction does not count as growth.
        const long kibStart = RssKiB();
        HFILE hf = 0;
        ASSERT_EQ(Open(server.name(), &hf), 0u);
        const auto tOpened = Clock::now();
        long msLongest = 0;
        long kibMost = kibStart;
        {
            Reader reader(hf);
            // Up to six spells of half a second, about 3 s, cut short once the reader has ended.
            for (int i = 0; i < 6 && !reader.fEnded; ++i) {
                msLongest = std::max(msLongest, LongestRequestMs(hf, 500ms));
                kibMost = std::max(kibMost, RssKiB());
            }
            if (row.fGivenUp) {
                // Up to 1000 * 10 ms, ten seconds more, for the connection to be given up.
                for (int i = 0; i < 1000 && !reader.fEnded; ++i)
                    std::this_thread::sleep_for(10ms);
                EXPECT_TRUE(reader.fEnded) << "the connection was not given up";
            }
            // Closing makes the reader's next or pending read fail, which the join below relies
            // on; after the join cbData is final and rcEnd and tEnd may be read.
            DosClose(hf);
            reader.thread.join();
            EXPECT_EQ(reader.cbData.load(), 0) << "command bytes were taken for data";
            if (row.fGivenUp) {
                EXPECT_NE(reader.rcEnd, NO_ERROR);
                std::cout << row.name << ": given up after "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(
                                 reader.tEnd - tOpened)
                                 .count()
                          << " ms\n";
            }
        }
        std::cout << row.name << ": longest request " << msLongest << " ms (bound 5000), "
                  << server.sent() / 1024 << " KiB sent, RSS +" << (kibMost - kibStart) / 1024
                  << " MiB (bound 50)\n";
        EXPECT_LT(msLongest, 5000);
        if (RSS_MEANINGFUL) {
            EXPECT_LT(kibMost - kibStart, 50 * 1024);
        }
    }
}

TEST(NetworkFlood, DataBeforeTheAnswerIsCappedAndItsLossCounted)
{
    HostileServer server(HostileServer::Kind::EarlyFlood);
    const long kibStart = RssKiB();
    HFILE hf = 0;
    ASSERT_EQ(Open(server.name(), &hf), 0u);
    const long kibOpened = RssKiB();
    const long long cbEarly = server.sent() - 15; // all but the answers
    ULONG cbLost = 0;
    // Asked before anything is read; the second query further down must then give 0, as asking
    // resets the count.
    ASSERT_EQ(DosQueryLostInput(hf, &cbLost), 0u);
    std::string got;
    // 4096 bytes fill four reads of 1024 and a fifth finds nothing, so 100 rounds are only a stop
    // against endless data.
    for (int i = 0; i < 100; ++i) {
        char ach[1024];
        ULONG cb = 0;
        BYTE ab[12] = {};
        ULONG cbDcb = sizeof ab;
        DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, ab, sizeof ab, &cbDcb);
        DCBINFO dcb;
        std::memcpy(&dcb, ab, sizeof dcb);
        // With no waiting, a read of 0 bytes means that the kept data is used up.
        dcb.fbTimeout = MODE_NOWAIT_READ_TIMEOUT;
        DosDevIOCtl(
            hf, IOCTL_ASYNC, ASYNC_SETDCBINFO, &dcb, sizeof dcb, nullptr, nullptr, 0, nullptr);
        if (DosRead(hf, ach, sizeof ach, &cb) != NO_ERROR || cb == 0)
            break;
        got.append(ach, cb);
    }
    // Starts at 1 so that a query that leaves it untouched fails the check for 0.
    ULONG cbLostAgain = 1;
    EXPECT_EQ(DosQueryLostInput(hf, &cbLostAgain), 0u);
    DosClose(hf);
    std::cout << "early data " << cbEarly / 1024 << " KiB, kept " << got.size() << " bytes, RSS +"
              << (kibOpened - kibStart) / 1024 << " MiB (bound 50)\n";
    // An empty string would pass here; the size check below rules that out. With 10000 early
    // bytes, 4096 are kept and 5904 counted as lost; with 1000, all are kept and none lost.
    EXPECT_EQ(got, std::string(got.size(), 'd'));
    EXPECT_EQ(got.size(), std::min<long long>(cbEarly, 4096));
    EXPECT_EQ(cbLost, cbEarly - static_cast<long long>(got.size()));
    EXPECT_EQ(cbLostAgain, 0u);
    if (RSS_MEANINGFUL) {
        EXPECT_LT(kibOpened - kibStart, 50 * 1024);
    }
}

TEST(NetworkFlood, AModemReportThatComesLateIsTaken)
{
    HostileServer server(HostileServer::Kind::LateModem);
    HFILE hf = 0;
    ASSERT_EQ(Open(server.name(), &hf), 0u);
    BYTE bModem = 0;
    ULONG cb = sizeof bModem;
    EXPECT_EQ(DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_GETMODEMINPUT, nullptr, 0, nullptr, &bModem,
                  sizeof bModem, &cb),
        ERROR_NOT_READY);
    // The report is decoded by a reader, as in the program.
    {
        Reader reader(hf);
        APIRET rc = ERROR_NOT_READY;
        // Waits up to 500 * 10 ms, five seconds, and stops at the first answer other than
        // ERROR_NOT_READY, be it success or another error.
        for (int i = 0; i < 500 && rc == ERROR_NOT_READY; ++i) {
            std::this_thread::sleep_for(10ms);
            rc = DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_GETMODEMINPUT, nullptr, 0, nullptr, &bModem,
                sizeof bModem, &cb);
        }
        EXPECT_EQ(rc, 0u);
        EXPECT_EQ(bModem, CTS_ON);
        // Has to come before the block ends, where the Reader's destructor joins a thread that
        // runs until a read fails.
        DosClose(hf);
    }
}
