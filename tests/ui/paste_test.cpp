// Pasting into the command line of the subclassed view on a real pseudo-terminal: line ends, the
// capacity rule and characters without a byte, Esc, and a long paste while the station floods.
#include "client_fixture.h"

#include "platform/pm/pmclip.h"
#include "serial/link.h"
#include "support/answerwatch.h"
#include "ui/commands.h"
#include "ui/paste.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

using namespace clienttest;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

class Pasting : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        Open();
    }
    void TearDown() override
    {
        CancelPaste();
        ClientFixture::TearDown();
    }

    // What the station receives while the window goes on, until count bytes have come; then
    // whatever else comes within the quiet time.
    std::string Sent(size_t count, std::chrono::milliseconds quiet = 0ms)
    {
        std::string got;
        PumpUntil([&] {
            got += peer.receive(count - got.size(), 0ms);
            return got.size() >= count;
        });
        PumpFor(quiet);
        return got + (quiet > 0ms ? Wire(4096, 20ms) : "");
    }

    // The clipboard's text pasted with the context menu's command.
    void PasteClipboard(const std::string& text)
    {
        ASSERT_TRUE(WinSetClipbrdText(hab, CLIPBRD_CLIPBOARD, text));
        WinPostMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_PASTE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }
};

TEST_F(Pasting, EachKindOfLineEndIsOneEnter)
{
    struct Case {
        const char* name;
        std::string text;
        ULONG fLfAfterCr;
        std::string wire;
    };
    const Case cases[] = {
        { "LF", "V\nL 3\n", 0, "V\rL 3\r" },
        { "CR LF", "V\r\nL 3\r\n", 0, "V\rL 3\r" },
        { "CR", "V\rL 3\r", 0, "V\rL 3\r" },
        { "LF with LF after CR", "V\nL 3\n", 1, "V\r\nL 3\r\n" },
        { "CR LF with LF after CR", "V\r\nL 3\r\n", 1, "V\r\nL 3\r\n" },
        { "an empty line between", "V\n\nL 3\n", 0, "V\r\rL 3\r" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->PresentationParameters.fLfAfterCr = c.fLfAfterCr;
        PasteClipboard(c.text);
        EXPECT_EQ(Sent(c.wire.size(), 50ms), c.wire) << "and nothing more";
        EXPECT_STREQ(szCommand, "");
    }
    EXPECT_TRUE(alarms.empty());
}

TEST_F(Pasting, CharactersGoThroughTheCharacterPathWithItsRules)
{
    PasteClipboard(std::string(130, 'a') + "\n");
    EXPECT_EQ(Sent(127), std::string(126, 'a') + "\r") << "the capacity rule holds";
    PumpUntil([&] { return alarms.size() >= 4; }, 1s);
    EXPECT_EQ(alarms, std::vector<ULONG>(4, WA_WARNING)) << "one alarm for each refused character";

    alarms.clear();
    PasteClipboard("A\u20ACB\u2592\u263A\n"); // the euro sign has no byte; a shade and a face have
    EXPECT_EQ(Sent(5), "AB\xB1\x01\r");
    EXPECT_EQ(alarms, std::vector<ULONG> { WA_WARNING });
    EXPECT_EQ(Row(0).substr(0, 4), std::string(126, 'a').substr(0, 4))
        << "the echo went into the log";
}

TEST_F(Pasting, EscStopsTheRestOfAPaste)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "L " + std::to_string(i) + "\n";
    PasteUtf8(app.get(), text);
    // Behind the paste's first slice, as a key pressed while it types.
    WinPostMsg(hwndView, WM_CHAR, CharMp1(KC_VIRTUALKEY), MPFROM2SHORT(0, VK_ESC));
    EXPECT_EQ(Sent(4, 300ms), "L 0\r") << "the rest was dropped";
    EXPECT_FALSE(::Pasting());
    EXPECT_STREQ(szCommand, "");
}

TEST_F(Pasting, AHundredLinesGoOutInOrderWhileTheStationFloodsAndTheWindowAnswers)
{
    ASSERT_EQ(StartOpenedLink(app.get(), app->hCom), 1u);
    std::atomic<bool> fFlooding { true };
    std::thread flood([&] {
        const std::string lines = [] {
            std::string s;
            for (int i = 0; i < 100; ++i)
                s += "Lok " + std::to_string(i) + " speed 42 forward, function F0 on\r\n";
            return s;
        }();
        while (fFlooding)
            peer.send(lines);
    });
    // The link start's break and init string go first.
    Sent(6, 300ms);

    std::string text;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        text += "L " + std::to_string(i) + "\n";
        expected += "L " + std::to_string(i) + "\r";
    }
    testsupport::AnswerWatch watch(hab);
    PasteClipboard(text);
    std::string wire;
    PumpUntil(
        [&] {
            wire += peer.receive(expected.size() - wire.size(), 0ms);
            return wire.size() >= expected.size();
        },
        20s);
    watch.stop();
    fFlooding = false;
    flood.join();
    EXPECT_EQ(wire, expected);
    // A window held by the paste or the flood would miss the watch for seconds; a loaded machine
    // may hold any program for a few tens of milliseconds.
    EXPECT_LT(watch.longestMs(), 200) << "the window did not answer for that long";
    std::cout << "longest wait for an answer during the paste: " << watch.longestMs() << " ms\n";
}

} // namespace
