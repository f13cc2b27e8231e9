// The terminal view's arithmetic through its real window: following changed rows, every scroll
// command of both bars, the ranges of the bars, a resized log, presentation parameters.
#include "view_fixture.h"

#include <cstring>

using namespace viewtest;

namespace {

class View : public ViewFixture {
protected:
    // The view's geometry as a font of the given metrics and a client of the given size make
    // it; the view is not shown, so nothing else sizes it.
    void Geometry(LONG lLineHeight, LONG lDescender, LONG lCharWidth, USHORT cx, USHORT cy)
    {
        PSCROLLDATA psd = Data();
        psd->lLineHeight = lLineHeight;
        psd->lDescender = lDescender;
        psd->lCharWidth = lCharWidth;
        Send(WM_SIZE, 0, MPFROM2SHORT(cx, cy));
        barMsgs.clear();
    }

    void ScrollTo(ULONG msg, LONG lPos)
    {
        Send(msg, MPFROMSHORT(msg == WM_VSCROLL ? FID_VERTSCROLL : FID_HORZSCROLL),
            MPFROM2SHORT(USHORT(lPos), SB_SLIDERPOSITION));
        barMsgs.clear();
    }
};

// Client height 160, rows of 16 with a descender of 4: rows 0 ... 9 are visible at position 0.
TEST_F(View, ChangedRowsComeIntoViewAsThePartsExampleSays)
{
    ASSERT_NO_FATAL_FAILURE(Make());
    Geometry(16, 4, 8, 640, 160);
    struct Case {
        const char* name;
        LONG lStart;
        LONG lRow;
        LONG lPos;
        LONG yBaseline; // of the row afterwards
    };
    for (const Case& c : { Case { "row 10 below the window", 0, 10, 1, 4 },
             Case { "row 20 further below", 0, 20, 11, 4 },
             Case { "row 5 above the window", 11, 5, 5, 148 },
             Case { "row 3 already visible", 0, 3, 0, 100 } }) {
        SCOPED_TRACE(c.name);
        ScrollTo(WM_VSCROLL, c.lStart);
        Send(UM_DRAWLINES, MPFROMLONG(ULONG(c.lRow)), MPFROMLONG(ULONG(c.lRow)));
        EXPECT_EQ(Data()->lVertPos, c.lPos);
        EXPECT_EQ(LONG(Data()->usClientHeight) + Data()->lDescender
                - Data()->lLineHeight * (c.lRow - Data()->lVertPos + 1),
            c.yBaseline);
        EXPECT_EQ(PositionsSent(FID_VERTSCROLL),
            c.lPos == c.lStart ? std::vector<USHORT> {} : std::vector<USHORT> { USHORT(c.lPos) });
    }
}

TEST_F(View, ARangeTallerThanTheWindowKeepsItsLastRowInView)
{
    ASSERT_NO_FATAL_FAILURE(Make());
    Geometry(16, 4, 8, 640, 160);
    ScrollTo(WM_VSCROLL, 490); // the end of the log
    Send(UM_DRAWLINES, MPFROMLONG(400), MPFROMLONG(499));
    EXPECT_EQ(Data()->lVertPos, 490);
    ScrollTo(WM_VSCROLL, 100);
    Send(UM_DRAWLINES, MPFROMLONG(300), MPFROMLONG(499));
    EXPECT_EQ(Data()->lVertPos, 490) << "the last row comes to the bottom";
}

TEST_F(View, EveryScrollCommandOfBothBars)
{
    ASSERT_NO_FATAL_FAILURE(Make());
    // 10 of 500 rows and 30 of 100 columns visible: maxima 490 and 70, a page of 10 rows and
    // of 8 columns (70 / 10, but at least 8).
    Geometry(16, 4, 8, 240, 160);
    ASSERT_EQ(Data()->lVertMax, 490);
    ASSERT_EQ(Data()->lHorzMax, 70);
    struct Case {
        const char* name;
        ULONG msg;
        USHORT cmd;
        USHORT slider;
        LONG lStart;
        LONG lPos;
        bool fSent;
    };
    const Case cases[] = {
        { "line up", WM_VSCROLL, SB_LINEUP, 0, 5, 4, true },
        { "line up at the top", WM_VSCROLL, SB_LINEUP, 0, 0, 0, true },
        { "line down", WM_VSCROLL, SB_LINEDOWN, 0, 5, 6, true },
        { "line down at the bottom", WM_VSCROLL, SB_LINEDOWN, 0, 490, 490, true },
        { "page up", WM_VSCROLL, SB_PAGEUP, 0, 15, 5, true },
        { "page up near the top", WM_VSCROLL, SB_PAGEUP, 0, 5, 0, true },
        { "page down", WM_VSCROLL, SB_PAGEDOWN, 0, 5, 15, true },
        { "page down near the bottom", WM_VSCROLL, SB_PAGEDOWN, 0, 485, 490, true },
        { "slider track", WM_VSCROLL, SB_SLIDERTRACK, 40, 5, 40, false },
        { "slider position", WM_VSCROLL, SB_SLIDERPOSITION, 40, 5, 40, true },
        { "slider beyond the end", WM_VSCROLL, SB_SLIDERPOSITION, 60000, 5, 490, true },
        { "end scroll", WM_VSCROLL, SB_ENDSCROLL, 0, 7, 7, true },
        { "command 0", WM_VSCROLL, 0, 40, 7, 7, false },
        { "command 8", WM_VSCROLL, 8, 40, 7, 7, false },
        { "line left", WM_HSCROLL, SB_LINELEFT, 0, 5, 4, true },
        { "line left at the start", WM_HSCROLL, SB_LINELEFT, 0, 0, 0, true },
        { "line right", WM_HSCROLL, SB_LINERIGHT, 0, 5, 6, true },
        { "line right at the end", WM_HSCROLL, SB_LINERIGHT, 0, 70, 70, true },
        { "page left", WM_HSCROLL, SB_PAGELEFT, 0, 20, 12, true },
        { "page right", WM_HSCROLL, SB_PAGERIGHT, 0, 20, 28, true },
        { "page right near the end", WM_HSCROLL, SB_PAGERIGHT, 0, 65, 70, true },
        { "slider track right", WM_HSCROLL, SB_SLIDERTRACK, 33, 5, 33, false },
        { "slider position right", WM_HSCROLL, SB_SLIDERPOSITION, 33, 5, 33, true },
        { "end scroll right", WM_HSCROLL, SB_ENDSCROLL, 0, 9, 9, true },
        { "command 0 right", WM_HSCROLL, 0, 33, 9, 9, false },
        { "command 8 right", WM_HSCROLL, 8, 33, 9, 9, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool fVert = c.msg == WM_VSCROLL;
        const ULONG idBar = fVert ? FID_VERTSCROLL : FID_HORZSCROLL;
        ScrollTo(c.msg, c.lStart);
        ASSERT_EQ(fVert ? Data()->lVertPos : Data()->lHorzPos, c.lStart);
        Send(c.msg, MPFROMSHORT(USHORT(idBar)), MPFROM2SHORT(c.slider, c.cmd));
        EXPECT_EQ(fVert ? Data()->lVertPos : Data()->lHorzPos, c.lPos);
        if (c.cmd >= SB_LINEUP && c.cmd <= SB_ENDSCROLL) {
            EXPECT_EQ(fVert ? Data()->lVertDelta : Data()->lHorzDelta, c.lPos - c.lStart);
        }
        EXPECT_EQ(PositionsSent(idBar),
            c.fSent ? std::vector<USHORT> { USHORT(c.lPos) } : std::vector<USHORT> {});
        EXPECT_TRUE(PositionsSent(fVert ? FID_HORZSCROLL : FID_VERTSCROLL).empty());
    }
}

TEST_F(View, AHorizontalPageIsATenthOfTheMaximumButAtLeastEightColumns)
{
    for (ULONG ulWidth : { 100u, 999u }) {
        SCOPED_TRACE(ulWidth);
        ASSERT_NO_FATAL_FAILURE(Make(500, ulWidth));
        Geometry(16, 4, 8, 232, 160); // 29 columns
        const LONG lMax = LONG(ulWidth) - 29;
        ASSERT_EQ(Data()->lHorzMax, lMax);
        Send(WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(0, SB_PAGERIGHT));
        EXPECT_EQ(Data()->lHorzPos, ulWidth == 100 ? 8 : 97);
        TearDown();
    }
}

TEST_F(View, BarsAreRangedAndDisabledWhenEverythingFits)
{
    ASSERT_NO_FATAL_FAILURE(Make(100, 30));
    const HWND vert = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
    const HWND horz = WinWindowFromID(hwndFrame, FID_HORZSCROLL);
    struct Case {
        const char* name;
        USHORT cx;
        USHORT cy;
        LONG lVertMax;
        LONG lHorzMax;
    };
    for (const Case& c : { Case { "smaller than the log", 160, 160, 90, 10 },
             Case { "taller and wider than the log", 400, 1700, 0, 0 } }) {
        SCOPED_TRACE(c.name);
        Geometry(16, 4, 8, c.cx, c.cy);
        EXPECT_EQ(Data()->lVertMax, c.lVertMax);
        EXPECT_EQ(Data()->lHorzMax, c.lHorzMax);
        EXPECT_EQ(WinIsWindowEnabled(vert) != FALSE, c.lVertMax != 0);
        EXPECT_EQ(WinIsWindowEnabled(horz) != FALSE, c.lHorzMax != 0);
        const auto range = WinSendMsg(vert, SBM_QUERYRANGE, 0, 0);
        EXPECT_EQ(SHORT2FROMMP(range), USHORT(c.lVertMax));
    }
}

// After a resize the view shows the end of the log, the cursor's empty row at the bottom, and
// the bars are ranged for the new geometry, wherever the view was.
TEST_F(View, AResizedLogShowsItsEndWithTheRangesSetRight)
{
    struct Case {
        const char* name;
        LONG lPos; // of the view before the resize
        ULONG ulLines, ulWidth; // the new geometry
        ULONG ulCursorRow; // afterwards
        LONG lVertMax, lHorzMax;
    };
    // 400 lines and "tail" in a log of 500 lines: the cursor is on row 400.
    for (const Case& c : { Case { "shrinking, the view at the top", 0, 100, 30, 99, 90, 10 },
             Case { "shrinking, the view beyond the new end", 391, 100, 30, 99, 90, 10 },
             Case { "growing, the view at the end", 391, 800, 100, 401, 790, 80 },
             Case { "growing, the view at the top", 0, 800, 100, 401, 790, 80 } }) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Make(500, 100));
        Geometry(16, 4, 8, 160, 160); // 10 rows, 20 columns
        Append(std::string(400, '\r') + "tail");
        Pump();
        ScrollTo(WM_VSCROLL, c.lPos);
        ResizeLog(app.get(), c.ulLines, c.ulWidth);
        EXPECT_EQ(QueryLogCursor(), (LogCursor { c.ulCursorRow, 0 }));
        char row[8] = "x";
        EXPECT_EQ(QueryLogText(app.get(), c.ulCursorRow - 1, 0, row, sizeof row), 4u);
        EXPECT_STREQ(row, "tail");
        const LONG lEnd = LONG(c.ulCursorRow) - 9;
        EXPECT_EQ(Data()->lVertPos, lEnd);
        EXPECT_EQ(Data()->lVertMax, c.lVertMax);
        EXPECT_EQ(Data()->lHorzMax, c.lHorzMax);
        const HWND vert = WinWindowFromID(hwndFrame, FID_VERTSCROLL);
        EXPECT_EQ(SHORT1FROMMP(WinSendMsg(vert, SBM_QUERYPOS, 0, 0)), USHORT(lEnd));
        EXPECT_EQ(SHORT2FROMMP(WinSendMsg(vert, SBM_QUERYRANGE, 0, 0)), USHORT(c.lVertMax));
        EXPECT_TRUE(WinQueryUpdateRect(hwndView, nullptr)) << "everything is repainted";
        // Output goes on in the cursor's row, and the view stays there.
        Append("x");
        Pump();
        EXPECT_EQ(Data()->lVertPos, lEnd);
        TearDown();
    }
}

TEST_F(View, OnlyTheFontParameterChangesTheView)
{
    ASSERT_NO_FATAL_FAILURE(Make());
    Geometry(15, 3, 8, 640, 160);
    WinUpdateWindow(hwndFrame);
    const ScrollData before = *Data();
    ULONG ulColour = 0xFF0000;
    ASSERT_TRUE(WinSetPresParam(hwndView, PP_FOREGROUNDCOLOR, sizeof ulColour, &ulColour));
    EXPECT_EQ(std::memcmp(&before, Data(), sizeof before), 0);
    EXPECT_FALSE(WinQueryUpdateRect(hwndView, nullptr)) << "nothing to repaint";

    const char font[] = "20.System Monospaced";
    ASSERT_TRUE(WinSetPresParam(hwndView, PP_FONTNAMESIZE, sizeof font, const_cast<char*>(font)));
    EXPECT_EQ(Data()->lCharWidth, 16);
    EXPECT_EQ(Data()->lLineHeight, 31);
    EXPECT_EQ(Data()->lVisibleRows, 160 / 31);
    EXPECT_TRUE(WinQueryUpdateRect(hwndView, nullptr)) << "the whole frame is repainted";
}

// A font without width or height must not divide by zero anywhere.
TEST_F(View, ZeroMetricsDivideAsOne)
{
    ASSERT_NO_FATAL_FAILURE(Make());
    Geometry(0, 0, 0, 100, 50);
    EXPECT_EQ(Data()->lVisibleRows, 50);
    EXPECT_EQ(Data()->lVisibleCols, 100);
    Append("text\r\r\r");
    Pump();
    Send(UM_DRAWLINES, MPFROMLONG(0), MPFROMLONG(480));
    WinInvalidateRect(hwndView, nullptr, FALSE);
    WinUpdateWindow(hwndView);
    Send(WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(0, SB_PAGERIGHT));
    SUCCEED();
}

// A font taller than the window: rows scrolled times the row height would overflow 32 bits,
// which UndefinedBehaviorSanitizer stops at; a shift by more than the window's rows is clamped.
TEST_F(View, RowsOfAHugeFontScrollWithoutOverflow)
{
    ASSERT_NO_FATAL_FAILURE(Make(9999, 100));
    Geometry(900000, 4, 8, 160, 160);
    Append(std::string(9000, '\r'));
    Pump();
    Send(WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(7000, SB_SLIDERPOSITION));
    EXPECT_EQ(Data()->lVertPos, 7000);
    Send(UM_SCROLLUP, MPFROMLONG(5000), MPVOID);
    Send(WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, SB_SLIDERPOSITION));
    EXPECT_EQ(Data()->lVertPos, 0);
}

TEST_F(View, StartUpGoesOnWhenTheViewCannotBeMade)
{
    ASSERT_NO_FATAL_FAILURE(Make());
    EXPECT_TRUE(CreateTerminalView(0x7FFFFFF0u, app.get())) << "no such frame";
}

} // namespace
