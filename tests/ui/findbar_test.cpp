// The find bar over the real view: what each search goes to (across a wrapped row, with and
// without case, newer, older, wrapping), the view moving to a match and End following again,
// the keys the bar keeps from the log (Esc sends no break), and nothing marked or held while it
// is closed.
#include "client_fixture.h"

#include "seams/pmqt.h"
#include "ui/commands.h"
#include "ui/findbar.h"
#include "ui/resources.h"
#include "view/scrolldata.h"
#include "view/viewmarks.h"

#include <QColor>
#include <QImage>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

constexpr USHORT ESC_FS = KC_VIRTUALKEY;

class FindBar : public ClientFixture {
protected:
    void SetUp() override
    {
        // Before the frame, which takes its accelerators when it is made.
        RegisterResources();
        ClientFixture::SetUp();
        RegisterResources();
        WinShowWindow(hwndFrame, TRUE);
        Pump();
    }
    void TearDown() override
    {
        CloseFindBar(app.get());
        ClientFixture::TearDown();
    }

    const ScrollData* Data() const
    {
        return static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
    }
    void Receive(const std::string& text)
    {
        AppendText(app.get(), text.data(), ULONG(text.size()));
        Pump();
    }
    void Open()
    {
        WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_FIND), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        Pump();
        ASSERT_NE(FindBarWindow(), 0u);
    }
    void BarKey(USHORT fs, USHORT ch, USHORT vk = 0)
    {
        WinPostMsg(FindBarWindow(), WM_CHAR, CharMp1(fs), MPFROM2SHORT(ch, vk));
        Pump();
    }
    void BarType(std::string_view text)
    {
        for (char c : text)
            BarKey(KC_CHAR, UCHAR(c));
    }
    void Enter(bool fShift = false)
    {
        BarKey(USHORT(KC_CHAR | KC_VIRTUALKEY | (fShift ? KC_SHIFT : 0)), 0x0D, VK_NEWLINE);
    }
    // The current match as "row:col", or "none".
    static std::string Match()
    {
        LOGPOS pos {};
        ULONG cch = 0;
        if (!CurrentMatch(&pos, &cch))
            return "none";
        return std::to_string(pos.lRow) + ":" + std::to_string(pos.lCol);
    }
    std::string LogAll() const
    {
        std::string str;
        for (ULONG ul = 0; ul < app->PresentationParameters.ulLines; ++ul)
            str += Row(ul) + "\n";
        return str;
    }
    // Whether the cell at column lCol of row lRow is mostly the text colour (inverted).
    bool CellInverted(LONG lRow, LONG lCol) const
    {
        const ScrollData* psd = Data();
        const QImage image = PmWindowPixels(hwndView);
        const double ratio = image.devicePixelRatio();
        const int x0 = int((lCol - psd->lHorzPos) * psd->lCharWidth * ratio);
        const int y0 = int((lRow - psd->lVertPos) * psd->lLineHeight * ratio);
        int cDark = 0;
        int cAll = 0;
        for (int y = y0; y < y0 + int(psd->lLineHeight * ratio); ++y)
            for (int x = x0; x < x0 + int(psd->lCharWidth * ratio); ++x, ++cAll)
                cDark += QColor(image.pixel(x, y)).lightness() < 128;
        return cAll > 0 && cDark * 2 > cAll;
    }
};

TEST_F(FindBar, EachSearchGoesToItsMatch)
{
    // 30 columns: "wrapped" runs from the end of row 1 into row 2.
    ResizeLog(app.get(), 100, 30);
    Pump();
    Receive("Halt on\r");
    Receive("0123456789012345678901234567wrapped line\r");
    Receive("HALT off\r");
    Receive("halt again\r");
    struct Case {
        const char* name;
        std::string typed; // typed into the bar after a fresh open, then the steps
        std::string steps; // n: Enter, o: Shift+Enter, c: Alt+C
        std::string match;
        std::string word;
    };
    // Row numbers as the log holds them.
    ASSERT_EQ(Row(0), "Halt on");
    ASSERT_EQ(Row(1), "0123456789012345678901234567wr");
    ASSERT_EQ(Row(2), "apped line");
    ASSERT_EQ(Row(3), "HALT off");
    ASSERT_EQ(Row(4), "halt again");
    const Case table[] = {
        { "typing finds the newest", "halt", "", "4:0", "" },
        { "across a wrapped row", "rapped l", "", "1:29", "" },
        { "older", "halt", "o", "3:0", "" },
        { "older thrice wraps to the newest", "halt", "ooo", "4:0", "wrapped to the newest" },
        { "newer past the newest wraps to the oldest", "halt", "n", "0:0",
            "wrapped to the oldest" },
        { "newer after older", "halt", "oon", "3:0", "" },
        { "case counts with Alt+C", "HALT", "c", "3:0", "" },
        { "case counts: nothing older", "HALT", "co", "3:0", "wrapped to the newest" },
        { "not found", "stop", "", "none", "not found" },
        { "Backspace widens the pattern again", "halty\b", "", "4:0", "" },
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Open();
        for (char ch : c.typed)
            BarKey(KC_CHAR, UCHAR(ch));
        for (char step : c.steps) {
            if (step == 'c')
                BarKey(KC_CHAR | KC_ALT, 'c');
            else
                Enter(step == 'o');
        }
        EXPECT_EQ(Match(), c.match);
        EXPECT_EQ(QueryFindBar().strWord, c.word);
        BarKey(ESC_FS, 0, VK_ESC);
        EXPECT_EQ(FindBarWindow(), 0u);
    }
}

TEST_F(FindBar, FoldsTheAccentedLettersOfTheCodePage)
{
    Receive("Weiche \x8E"
            "nderung\r"); // Ä
    Open();
    BarType("\x84nd"); // ä
    EXPECT_EQ(Match(), "0:7");
    BarKey(KC_CHAR | KC_ALT, 'c');
    EXPECT_EQ(Match(), "none");
    EXPECT_EQ(QueryFindBar().strWord, "not found");
}

TEST_F(FindBar, TheViewMovesToTheMatchHoldsThereAndEndFollowsAgain)
{
    Receive("needle 1\r");
    for (int i = 0; i < 60; ++i)
        Receive("line " + std::to_string(i) + "\r");
    const ScrollData* psd = Data();
    ASSERT_GT(psd->lVisibleRows, 3);
    ASSERT_GT(psd->lVertPos, 0) << "the view follows the newest text";
    Open();
    BarType("needle");
    EXPECT_EQ(Match(), "0:0");
    EXPECT_EQ(psd->lVertPos, 0);
    // New text while the match is shown: the view stays at it, also as the log drops lines.
    for (int i = 0; i < 30; ++i)
        Receive("more " + std::to_string(i) + "\r");
    EXPECT_EQ(Match(), "0:0");
    EXPECT_EQ(psd->lVertPos, 0);
    Receive("needle 2\r");
    EXPECT_EQ(Match(), "0:0");
    // End from the bar: the newest text, and the view follows it again.
    BarKey(KC_VIRTUALKEY, 0, VK_END);
    const LONG lCursor = LONG(QueryLogCursor().ulRow);
    EXPECT_EQ(psd->lVertPos + psd->lVisibleRows - 1, lCursor);
    Receive("after end 1\rafter end 2\r");
    EXPECT_EQ(psd->lVertPos + psd->lVisibleRows - 1, LONG(QueryLogCursor().ulRow));
    // A match in a full log that drops lines stays on the screen where it was.
    Enter(true);
    EXPECT_EQ(QueryFindBar().strWord, "wrapped to the newest");
    LOGPOS pos {};
    ULONG cch = 0;
    ASSERT_TRUE(CurrentMatch(&pos, &cch));
    const LONG lOnScreen = pos.lRow - psd->lVertPos;
    for (int i = 0; i < 10; ++i)
        Receive("x " + std::to_string(i) + "\r");
    EXPECT_EQ(QueryLogCursor().ulRow, 99u) << "the log is full and drops lines";
    ASSERT_TRUE(CurrentMatch(&pos, &cch));
    EXPECT_EQ(pos.lRow - psd->lVertPos, lOnScreen);
    EXPECT_EQ(Row(ULONG(pos.lRow)).substr(0, 6), "needle");
}

TEST_F(FindBar, MarksTheMatchesAndNothingOnceClosed)
{
    Receive("Halt on\rHalt off\r");
    Open();
    BarType("halt");
    EXPECT_EQ(Match(), "1:0");
    EXPECT_TRUE(CellInverted(1, 0)) << "the current match is inverted";
    EXPECT_TRUE(CellInverted(1, 3));
    EXPECT_FALSE(CellInverted(1, 4));
    EXPECT_FALSE(CellInverted(0, 0)) << "the other match is only underlined";
    BarKey(ESC_FS, 0, VK_ESC);
    EXPECT_EQ(FindBarWindow(), 0u);
    EXPECT_EQ(Match(), "none");
    EXPECT_FALSE(FindHoldsView());
    EXPECT_TRUE(MarkPattern().empty());
    EXPECT_FALSE(CellInverted(1, 0));
    // Text that would match while the bar was open is neither marked nor held for.
    Receive("Halt again\r");
    EXPECT_FALSE(CellInverted(2, 0));
    EXPECT_EQ(Match(), "none");
}

TEST_F(FindBar, CtrlShiftFOpensItAndEscInItSendsNoBreak)
{
    Open();
    BarKey(ESC_FS, 0, VK_ESC);
    ASSERT_EQ(FindBarWindow(), 0u);
    // Ctrl+F alone still types its byte.
    Key(KC_CHAR | KC_CTRL, 0x06);
    EXPECT_EQ(std::string(CommandLine()), "\x06");
    Key(KC_CHAR | KC_CTRL | KC_SHIFT, 0x06);
    ASSERT_NE(FindBarWindow(), 0u);
    EXPECT_EQ(std::string(CommandLine()), "\x06") << "the accelerator typed nothing";
    BarType("x");
    BarKey(ESC_FS, 0, VK_ESC);
    EXPECT_EQ(FindBarWindow(), 0u);
    EXPECT_EQ(LogAll().find("[break]"), std::string::npos) << "Esc in the bar sent a break";
    // In the log Esc still breaks.
    Key(KC_VIRTUALKEY, 0, VK_ESC);
    EXPECT_NE(LogAll().find("[break]"), std::string::npos);
}

} // namespace
