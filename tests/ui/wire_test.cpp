// What reaches the station when a write fails, on a real pseudo-terminal whose station stops
// reading: the part of a line that went out is erased before the next line, a paste stops at its
// first failed line with one box, and each box says why the command was not sent.
#include "client_fixture.h"

#include "platform/dos/dosdevice.h"
#include "serial/linkstate.h"
#include "serial/reconnect.h"
#include "ui/paste.h"

#include <cstring>

using namespace clienttest;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view TRANSMISSION_ERROR = "Transmission error with command: ";

class FailedWrite : public ClientFixture {
protected:
    void TearDown() override
    {
        CancelPaste();
        ClientFixture::TearDown();
    }

    // The write gives up after 310 ms without progress instead of a minute: room the station
    // makes is taken well within that, also on a loaded machine.
    void ShortWriteTimeout()
    {
        BYTE ab[12] = {};
        ASSERT_EQ(DosDevIOCtl(app->hCom, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, ab,
                      sizeof ab, nullptr),
            0u);
        DCBINFO dcb;
        std::memcpy(&dcb, ab, sizeof dcb);
        dcb.usWriteTimeout = 30;
        dcb.fbTimeout = BYTE(dcb.fbTimeout & ~MODE_NO_WRITE_TIMEOUT);
        ASSERT_EQ(DosDevIOCtl(app->hCom, IOCTL_ASYNC, ASYNC_SETDCBINFO, &dcb, sizeof dcb, nullptr,
                      nullptr, 0, nullptr),
            0u);
    }

    // The station stops reading: the pty's buffers fill with a block until the write gives up.
    void Stall()
    {
        const std::string block(size_t(1024) * 1024, 'x');
        ULONG cb = 0;
        ASSERT_EQ(DosWrite(app->hCom, block.data(), ULONG(block.size()), &cb), ERROR_WRITE_FAULT);
    }

    // Then it reads a few kilobytes, which leaves room for some lines but not for all.
    void StallAfterRoom()
    {
        Stall();
        peer.receive(4096, 100ms);
    }

    // Everything the station has been sent so far.
    std::string Drain() { return peer.receive(size_t(1) << 24, 200ms); }

    // Types numbered lines until one fails, and gives that line; *pcchOut is how many of its
    // characters reached the wire, read from what the station then finds in its input.
    std::string TypeUntilAWriteFails(size_t* pcchOut)
    {
        boxes.clear();
        std::string line;
        for (int i = 1000; i < 3000 && boxes.empty(); ++i) {
            line = "L " + std::to_string(i) + ",20,1,f";
            Type(line + "\r");
        }
        const std::string wire = Drain();
        const size_t iLastEnd = wire.find_last_of("\rx");
        *pcchOut = iLastEnd == std::string::npos ? wire.size() : wire.size() - iLastEnd - 1;
        EXPECT_EQ(wire.substr(wire.size() - *pcchOut), line.substr(0, *pcchOut));
        return line;
    }
};

// The station's protocol takes BS as "erase the previous character": the part that went out of a
// cut line is erased by the next write before its line, or by a break, which empties the
// station's input (after a break a BS would be an old binary command, so none is sent).
TEST_F(FailedWrite, ThePartOfALineThatWentOutIsErasedBeforeTheNextLine)
{
    struct Case {
        const char* name;
        bool fBreak;
        bool fErased;
    };
    const Case cases[] = {
        { "the next line", false, true },
        { "after a break", true, false },
    };
    Open();
    ShortWriteTimeout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A write that stalls on a line boundary cuts nothing: a few tries find one that cuts.
        size_t cchOut = 0;
        std::string line;
        for (int iTry = 0; iTry < 8 && cchOut == 0; ++iTry) {
            StallAfterRoom();
            line = TypeUntilAWriteFails(&cchOut);
        }
        ASSERT_GT(cchOut, 0u) << "no write was cut inside a line";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
            std::string(TRANSMISSION_ERROR) + line
                + "\r\nThe command was not sent: the port took only " + std::to_string(cchOut)
                + " of its characters in time (has the station stopped reading, or is CTS "
                  "held?); they are erased at the station before the next command");
        EXPECT_STREQ(CommandLine(), "");
        if (c.fBreak) {
            Key(KC_VIRTUALKEY, 0, VK_ESC);
            Drain();
        }
        Type("V\r");
        EXPECT_EQ(Drain(), (c.fErased ? std::string(cchOut, '\b') : std::string()) + "V\r");
        Type("Y\r");
        EXPECT_EQ(Drain(), "Y\r") << "erased once";
    }
}

// The link's states and the stalled port: the box's first line stays, its second says why.
TEST_F(FailedWrite, AFailedWriteSaysWhyTheCommandWasNotSent)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        ULONG fLfAfterCr;
        std::string box;
    };
    const Case cases[] = {
        { "no device open", [&] { StopLink(app.get()); }, 0,
            "V\r\nThe port is not open: use Connect in the context menu, or choose a device "
            "under Settings" },
        { "disconnected by the user", [&] { DisconnectLink(app.get()); }, 1,
            "V\r\nNot connected: use Connect in the context menu" },
        { "the station reads nothing",
            [&] {
                ClearDisconnected();
                Open();
                ShortWriteTimeout();
                Stall();
            },
            0,
            "V\r\nThe command was not sent: the port took none of it in time (has the station "
            "stopped reading, or is CTS held?)" },
        { "the link is lost",
            [&] {
                StopLink(app.get());
                ASSERT_EQ(StartLink(app.get()), 1u);
                Drain();
                peer.hangUp();
                // Pseudo-terminal numbers are reused at once: under the old name the watch
                // would claim another test's new pty.
                SetDevice("ttyPelmarUnplugged");
                ASSERT_TRUE(PumpUntil([] { return LinkRetrying(); }, 5s));
            },
            0, "V\r\nThe link is lost: Pelmar is waiting for the port" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        boxes.clear();
        app->PresentationParameters.fLfAfterCr = c.fLfAfterCr;
        Type("V\r");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, std::string(TRANSMISSION_ERROR) + c.box);
        EXPECT_STREQ(CommandLine(), "") << "no retry: the line is gone";
        Type("Y");
        EXPECT_STREQ(CommandLine(), "Y") << "the next line begins afresh";
        ClearCommandLine();
    }
}

// A paste into a station that stops reading: the lines that fit go out, the first that does not
// ends the paste with one box, and nothing after it is sent.
TEST_F(FailedWrite, APasteStopsAtItsFirstFailedLineWithOneBox)
{
    Open();
    ShortWriteTimeout();
    StallAfterRoom();
    std::string text;
    constexpr int cLines = 1000;
    for (int i = 1; i <= cLines; ++i)
        text += "L " + std::to_string(i) + ",20,1,f\n";
    PasteUtf8(app.get(), text);
    ASSERT_TRUE(PumpUntil([&] { return !::Pasting(); }, 60s)) << "the paste did not stop";
    PumpFor(300ms);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string wire = Drain();
    size_t cSent = 0;
    for (char ch : wire)
        cSent += ch == '\r';
    ASSERT_GT(cSent, 0u);
    ASSERT_LT(cSent, size_t(cLines));
    const std::string failed = "L " + std::to_string(cSent + 1) + ",20,1,f";
    EXPECT_EQ(boxes[0].text.substr(0, TRANSMISSION_ERROR.size() + failed.size() + 2),
        std::string(TRANSMISSION_ERROR) + failed + "\r\n");
    const std::string stopped = "\nThe paste stopped at its line " + std::to_string(cSent + 1)
        + " of " + std::to_string(cLines) + ": " + std::to_string(cLines - cSent)
        + " lines were not sent";
    EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - stopped.size()), stopped);
    const size_t iLastEnd = wire.find_last_of("\rx");
    EXPECT_EQ(wire.substr(iLastEnd + 1), failed.substr(0, wire.size() - iLastEnd - 1))
        << "only the failed line's first part followed the last line sent";
    EXPECT_EQ(Wire(4096, 300ms), "") << "nothing after it";
    EXPECT_STREQ(CommandLine(), "");
}

} // namespace
