// What the terminal view puts into its pixels: rows at their baselines with each glyph in its
// cell, the picture moved up as the log drops lines, a backspace erased, the top-left corner
// kept on a resize, nothing below the log's last row, horizontal scrolling by font.
#include "view_fixture.h"

#include <QApplication>
#include <QWheelEvent>

using namespace viewtest;

namespace {

class ViewPixels : public ViewFixture {
protected:
    // Client height not a whole number of rows, so that a partial row shows at the bottom.
    void ShowView(
        ULONG ulLines = 500, ULONG ulWidth = 100, const char* pszFont = "10.System Monospaced")
    {
        ASSERT_NO_FATAL_FAILURE(Make(ulLines, ulWidth, pszFont));
        Show(400, 10 * 15 + 7);
        ASSERT_GT(Data()->usClientHeight % Data()->lLineHeight, 0);
    }

    // Covers the whole view with the text colour, so that what is painted afterwards shows.
    void Ink()
    {
        const HPS hps = WinGetPS(hwndView);
        const RECTL all = { 0, 0, Data()->usClientWidth, Data()->usClientHeight };
        WinFillRect(hps, &all, CLR_NEUTRAL);
        WinReleasePS(hps);
    }

    static std::string Line(int i) { return "line " + std::to_string(i) + " of the log"; }

    void Lines(int first, int count)
    {
        std::string text;
        for (int i = first; i < first + count; ++i)
            text += Line(i) + "\r";
        Append(text);
        Pump();
    }
};

TEST_F(ViewPixels, RowsSitAtTheirBaselinesWithEachGlyphInItsCell)
{
    ASSERT_NO_FATAL_FAILURE(ShowView());
    Lines(0, 5);
    Append("\x01\xA8\xB0\xDB box");
    Pump();
    for (int r = 0; r < 5; ++r)
        EXPECT_TRUE(RowShows(r, Line(r)));
    EXPECT_TRUE(RowShows(5, "\x01\xA8\xB0\xDB box"));
    EXPECT_TRUE(RowShows(6, ""));
}

TEST_F(ViewPixels, ALineDroppedFromAFullLogMovesThePictureUpByOneRow)
{
    ASSERT_NO_FATAL_FAILURE(ShowView(100, 100));
    Lines(0, 99);
    Append(Line(99)); // the last row, unfinished
    Pump();
    const PSCROLLDATA psd = Data();
    ASSERT_EQ(psd->lVertPos, psd->lVertMax);
    const int lh = int(psd->lLineHeight);
    const int rows = int(psd->lVisibleRows);
    const QImage before = Pixels(QRect(0, 0, psd->usClientWidth, rows * lh));

    Append("\rnew");
    Pump();
    const QImage after = Pixels(QRect(0, 0, psd->usClientWidth, rows * lh));
    const qreal dpr = after.devicePixelRatio();
    const int kept = qRound((rows - 1) * lh * dpr);
    EXPECT_EQ(after.copy(0, 0, after.width(), kept - qRound(lh * dpr)),
        before.copy(0, qRound(lh * dpr), before.width(), kept - qRound(lh * dpr)))
        << "the picture moved up by one row";
    EXPECT_TRUE(RowShows(98, Line(99)));
    EXPECT_TRUE(RowShows(99, "new")) << "the uncovered row is drawn";
}

// A backspace leaves a blank in the log, which draws nothing: the row is erased first.
TEST_F(ViewPixels, ABackspaceErasesTheCharacterOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(ShowView());
    Append("abc");
    Pump();
    ASSERT_TRUE(RowShows(0, "abc"));
    Append("\b");
    Pump();
    EXPECT_TRUE(RowShows(0, "ab "));
    Append("\bX");
    Pump();
    EXPECT_TRUE(RowShows(0, "aX ")) << "a glyph drawn again over itself does not darken";
}

TEST_F(ViewPixels, AResizeKeepsTheTopLeftCornerAndPaintsOnlyWhatItUncovers)
{
    ASSERT_NO_FATAL_FAILURE(ShowView());
    Lines(0, 3);
    const int lh = int(Data()->lLineHeight);
    const int cyBefore = Data()->usClientHeight;
    QWidget* top = PmWidgetOfWindow(hwndFrame);
    top->resize(top->size() + QSize(0, 3 * lh));
    Pump();
    ASSERT_EQ(Data()->usClientHeight, cyBefore + 3 * lh);
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(paints.front().yBottom, 0);
    EXPECT_EQ(paints.front().yTop, 3 * lh) << "only the new strip at the bottom";
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(RowShows(r, Line(r)));
}

TEST_F(ViewPixels, APaintAtTheEndOfTheLogDrawsNothingBelowItsLastRow)
{
    ASSERT_NO_FATAL_FAILURE(ShowView(100, 100));
    Lines(0, 99);
    Append(Line(99));
    Pump();
    ASSERT_EQ(Data()->lVertPos, Data()->lVertMax);
    Ink();
    const RECTL bottom = { 0, 0, Data()->usClientWidth, 2 * Data()->lLineHeight };
    WinInvalidateRect(hwndView, &bottom, FALSE);
    WinUpdateWindow(hwndView);
    EXPECT_TRUE(RowShows(99, Line(99)));
    const int below = int(Data()->usClientHeight % Data()->lLineHeight);
    const QImage blank = Pixels(QRect(0, Data()->usClientHeight - below, 40, below));
    const QImage background = PmGlyphCell(hwndView, ' ').copy(0, 0, blank.width(), blank.height());
    EXPECT_EQ(blank.pixel(0, 0), background.pixel(0, 0));
    EXPECT_EQ(blank.pixel(blank.width() - 1, blank.height() - 1), background.pixel(0, 0));
}

TEST_F(ViewPixels, ANoticeWithANegativeFirstRowDrawsFromRowZero)
{
    ASSERT_NO_FATAL_FAILURE(ShowView());
    Lines(0, 4);
    Ink();
    Send(UM_DRAWLINES, MPFROMLONG(ULONG(-5)), MPFROMLONG(2));
    for (int r = 0; r <= 2; ++r)
        EXPECT_TRUE(RowShows(r, Line(r)));
    EXPECT_FALSE(RowShows(3, Line(3))) << "row 3 was not part of the notice";
}

TEST_F(ViewPixels, AHorizontalScrollMovesAFixedFontAndRepaintsAProportionalOne)
{
    struct Case {
        const char* font;
        bool fMoves; // only the uncovered columns are painted
    };
    for (const Case& c :
        { Case { "10.System Monospaced", true }, Case { "10.Helvetica", false } }) {
        SCOPED_TRACE(c.font);
        ASSERT_NO_FATAL_FAILURE(ShowView(500, 200, c.font));
        Lines(0, 3);
        paints.clear();
        Send(WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(0, SB_LINERIGHT));
        ASSERT_EQ(Data()->lHorzPos, 1);
        ASSERT_EQ(paints.size(), 1u) << "painted at once";
        const LONG cx = Data()->usClientWidth;
        EXPECT_EQ(paints[0].xRight, cx);
        EXPECT_EQ(paints[0].xLeft, c.fMoves ? cx - Data()->lCharWidth : 0);
        if (c.fMoves) {
            EXPECT_TRUE(RowShows(0, Line(0)));
        }
        TearDown();
    }
}

// Qt hands a wheel event the view does not take to the frame (the real path from the mouse is
// in the test on a real X server).
TEST_F(ViewPixels, TheWheelScrollsTheView)
{
    ASSERT_NO_FATAL_FAILURE(ShowView());
    Send(WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(100, SB_SLIDERPOSITION));
    QWidget* frame = PmWidgetOfWindow(hwndFrame);
    const QPointF at(10, 10);
    QWheelEvent wheel(at, frame->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(frame, &wheel);
    Pump();
    EXPECT_EQ(Data()->lVertPos, 100 - QApplication::wheelScrollLines());
}

// Growing the window at the end of the log pulls the position back; the rows on the screen
// then change, and the view is painted afresh.
TEST_F(ViewPixels, GrowingAtTheEndOfTheLogRepaintsTheRowsThatMoved)
{
    ASSERT_NO_FATAL_FAILURE(ShowView(100, 100));
    Lines(0, 99);
    Append(Line(99));
    Pump();
    const LONG lPos = Data()->lVertPos;
    const int lh = int(Data()->lLineHeight);
    QWidget* top = PmWidgetOfWindow(hwndFrame);
    top->resize(top->size() + QSize(0, 2 * lh));
    Pump();
    EXPECT_EQ(Data()->lVertPos, lPos - 2);
    for (LONG r = Data()->lVertPos; r < 100; ++r)
        EXPECT_TRUE(RowShows(r, Line(int(r))));
}

} // namespace
