// Selecting in the view with the real mouse on a real X server: drags, double and triple clicks,
// Shift+click, across a wrap and past the window's edge, a selection that follows its text as
// the log drops lines, and a view that stays put while the button is down.
#include "xview_fixture.h"

#include "platform/pm/pmwin.h"
#include "ui/commands.h"
#include "view/selection.h"

using namespace clienttest;
using namespace testsupport;

namespace {

class Selecting : public XViewFixture {
protected:
    bool Selected() const
    {
        LOGPOS posFrom;
        LOGPOS posTo;
        return SelectionRange(&posFrom, &posTo);
    }

    // Whether the screen's cell of log row lRow, column lCol shows the text colour where the
    // background is: its top-left pixel, above every glyph, is dark when the cell is inverted.
    bool Inverted(LONG lRow, LONG lCol) const
    {
        const ScrollData* psd = Data();
        const QImage pixels = PmWindowPixels(hwndView);
        const qreal dpr = pixels.devicePixelRatio();
        const QPoint p(int(((lCol - psd->lHorzPos) * psd->lCharWidth) * dpr),
            int(((lRow - psd->lVertPos) * psd->lLineHeight) * dpr));
        return qGray(pixels.pixel(p)) < 128;
    }
};

TEST_F(Selecting, DragsClicksAndShiftClickChooseTheTextThatBecomesPrimary)
{
    const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRST"; // fills the row: wraps
    Receive("alpha beta gamma\r" + digits + "uvw\rlast line  \r");
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> steps; // xdotool commands, one run each
        std::string selected;
    };
    const Case cases[] = {
        { "a drag within a row",
            { Then(Then(At(0, 6), { "mousedown", "1" }), Then(At(0, 10), { "mouseup", "1" })) },
            "beta" },
        { "a drag backwards across rows and a wrap",
            { Then(Then(At(3, 4), { "mousedown", "1" }), Then(At(0, 11), { "mouseup", "1" })) },
            "gamma\n" + digits + "uvw\nlast" },
        { "a drag across a wrap",
            { Then(Then(At(1, 25), { "mousedown", "1" }), Then(At(2, 2), { "mouseup", "1" })) },
            "PQRSTuv" },
        { "a double click takes the word",
            { Then(At(0, 7), { "click", "--repeat", "2", "--delay", "60", "1" }) }, "beta" },
        { "a triple click takes the row with the spaces it holds",
            { Then(At(3, 1), { "click", "--repeat", "3", "--delay", "60", "1" }) }, "last line  " },
        { "Shift+click extends",
            { Then(Then(At(0, 0), { "mousedown", "1" }), Then(At(0, 5), { "mouseup", "1" })),
                Then(At(0, 16), { "keydown", "shift", "click", "1", "keyup", "shift" }) },
            "alpha beta gamma" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(XDoTool(Then(At(5, 0), { "click", "1" })));
        EXPECT_FALSE(Selected()) << "a click alone clears the selection";
        // Past the double-click time, so the next press starts afresh.
        PumpFor(std::chrono::milliseconds(600));
        for (const auto& step : c.steps)
            ASSERT_TRUE(XDoTool(step));
        ASSERT_TRUE(PumpUntil([&] { return Primary() == c.selected; }, std::chrono::seconds(2)))
            << "PRIMARY holds \"" << Primary() << "\"";
    }
    WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_COPY), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    EXPECT_EQ(Clipboard(), "alpha beta gamma") << "Copy puts it on the clipboard";
}

TEST_F(Selecting, ADragPastTheBottomEdgeScrollsAndSelectsOn)
{
    std::string text;
    for (int i = 0; i < 99; ++i)
        text += "row " + std::to_string(i) + "\r";
    Receive(text);
    WinSendMsg(
        hwndView, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, SB_SLIDERPOSITION));
    Pump();
    const LONG lBelow = Data()->lVisibleRows + 2;
    ASSERT_TRUE(XDoTool(Then(Then(At(2, 0), { "mousedown", "1" }), At(2 + lBelow, 3))));
    EXPECT_TRUE(
        PumpUntil([&] { return Data()->lVertPos == Data()->lVertMax; }, std::chrono::seconds(10)))
        << "the view scrolled only to " << Data()->lVertPos;
    ASSERT_TRUE(XDoTool({ "mouseup", "1" }));
    const std::string selected = Primary();
    EXPECT_EQ(selected.substr(0, 12), "row 2\nrow 3\n");
    EXPECT_NE(selected.find("\nrow 98"), std::string::npos) << selected;
}

TEST_F(Selecting, TheSelectionFollowsItsTextUpAndShrinksAsRowsDropOut)
{
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += "line " + std::to_string(i) + "\r";
    Receive(text);
    const LONG lTop = Data()->lVertPos;
    ASSERT_GT(lTop, 50) << "the view followed the text to the end";
    ASSERT_TRUE(Drag(lTop + 2, 0, lTop + 4, 4));
    const std::string first = Row(ULONG(lTop + 2));
    const std::string expected
        = first + "\n" + Row(ULONG(lTop + 3)) + "\n" + Row(ULONG(lTop + 4)).substr(0, 4);
    ASSERT_EQ(Primary(), expected);
    EXPECT_TRUE(Inverted(lTop + 2, 0));
    EXPECT_FALSE(Inverted(lTop + 1, 0));

    Receive("more 1\rmore 2\r");
    EXPECT_EQ(Data()->lVertPos, lTop) << "the view stays; its content moved up";
    EXPECT_TRUE(Inverted(lTop, 0)) << "the inverted cells moved up with their text";
    EXPECT_FALSE(Inverted(lTop + 2 + 1, 5));
    WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_COPY), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    EXPECT_EQ(Clipboard(), expected);

    // The selection's first row is the log's row lTop now; it drops out after lTop + 1 lines.
    std::string more;
    for (LONG i = 0; i <= lTop; ++i)
        more += "x\r";
    Receive(more);
    WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_COPY), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    EXPECT_EQ(Clipboard(), expected.substr(first.size() + 1));
    Receive("x\rx\rx\r");
    EXPECT_FALSE(Selected()) << "all of it dropped out";
}

TEST_F(Selecting, TheViewDoesNotFollowNewTextWhileTheButtonIsDown)
{
    Receive("first\rsecond\r");
    ASSERT_EQ(Data()->lVertPos, 0);
    ASSERT_TRUE(XDoTool(Then(At(0, 0), { "mousedown", "1" })));
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "new " + std::to_string(i) + "\r";
    Receive(text);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Data()->lVertPos, 0);
    ASSERT_TRUE(XDoTool({ "mouseup", "1" }));
    Receive("and one more\r");
    EXPECT_GT(Data()->lVertPos, 0) << "it follows again once the button is up";
}

} // namespace
