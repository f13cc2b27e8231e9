// Painting: presentation spaces and their clips, text on the cell grid from the glyph cache,
// font metrics, scrolling with the pending invalid region, the valid part on a resize, and the
// first picture of a window that is shown.
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "seams/pmtest.h"
#include "support/pm_fixture.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

using namespace testsupport;

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 160;

// A top-level window of a class of its own; each test gives it the procedure it needs. Every
// test runs at the device pixel ratios of 100 % to 200 % in steps of a quarter (QT_SCALE_FACTOR,
// as a HiDPI user sets it).
class Paint : public PmFixture, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override
    {
        setenv("QT_SCALE_FACTOR", std::to_string(GetParam()).c_str(), 1);
        PmFixture::SetUp();
        s_proc = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        };
        ASSERT_TRUE(WinRegisterClass(hab, "PaintTest", Proc, 0, sizeof(PVOID)));
        hwnd = WinCreateWindow(HWND_DESKTOP, "PaintTest", "", 0, 0, 0, kWidth, kHeight, 0, HWND_TOP,
            1, nullptr, nullptr);
        ASSERT_NE(hwnd, 0u);
    }
    void TearDown() override
    {
        WinDestroyWindow(hwnd);
        PmFixture::TearDown();
        unsetenv("QT_SCALE_FACTOR");
    }

    static MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        return s_proc(hwnd, msg, mp1, mp2);
    }

    void Show()
    {
        WinShowWindow(hwnd, TRUE);
        PumpFor(std::chrono::milliseconds(0));
    }

    // Draws text with its baseline at (x, y) in PM coordinates.
    void Text(LONG x, LONG y, const std::string& text)
    {
        const HPS hps = WinGetPS(hwnd);
        const POINTL ptl { x, y };
        EXPECT_EQ(GpiCharStringAt(hps, &ptl, LONG(text.size()), text.data()), GPI_OK);
        WinReleasePS(hps);
    }

    void Fill(const RECTL& rcl, LONG colour)
    {
        const HPS hps = WinGetPS(hwnd);
        EXPECT_TRUE(WinFillRect(hps, &rcl, colour));
        WinReleasePS(hps);
    }

    FONTMETRICS Metrics()
    {
        FONTMETRICS fm {};
        const HPS hps = WinGetPS(hwnd);
        EXPECT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
        WinReleasePS(hps);
        return fm;
    }

    // The logical rectangle r (Qt coordinates) of the window's pixels: each edge at the device
    // pixel it rounds to, so that rectangles that meet share no pixel at any ratio.
    QImage Part(const QRect& r)
    {
        const QImage pixels = PmWindowPixels(hwnd);
        const qreal dpr = pixels.devicePixelRatio();
        const QPoint topLeft(qRound(r.x() * dpr), qRound(r.y() * dpr));
        const QPoint end(qRound((r.right() + 1) * dpr), qRound((r.bottom() + 1) * dpr));
        QImage part
            = pixels.copy(QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())));
        part.setDevicePixelRatio(dpr);
        return part;
    }

    // The glyph of byte as it shows in a cell of the given device size: cut to the cell, which
    // at a fractional ratio can be a pixel smaller than the glyph.
    QImage Cell(unsigned char byte, QSize size)
    {
        return PmGlyphCell(hwnd, byte).copy(QRect(QPoint(0, 0), size));
    }

    // Whether every pixel of r (Qt coordinates) is the colour.
    bool AllOf(const QRect& r, QRgb colour)
    {
        const QImage part = Part(r).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (part.pixel(x, y) != (colour | 0xFF000000u))
                    return false;
        return true;
    }

    QRgb Background() { return PmGlyphCell(hwnd, ' ').pixel(0, 0); }

    static inline std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)> s_proc;
    HWND hwnd = 0;
};

TEST_P(Paint, FontMetricsFollowThePresentationParameter)
{
    struct Case {
        const char* font;
        LONG lAveCharWidth;
        LONG lMaxBaselineExt;
        LONG lMaxDescender;
        bool fixed;
    };
    // DejaVu Sans Mono as measured at 96 dpi; a proportional face reports it is not fixed.
    for (const Case& c :
        { Case { "10.System Monospaced", 8, 15, 3, true }, Case { "not a font", 8, 15, 3, true },
            Case { "20.System Monospaced", 16, 31, 6, true },
            Case { "10.Helvetica", 0, 0, 0, false } }) {
        SCOPED_TRACE(c.font);
        ASSERT_TRUE(WinSetPresParam(
            hwnd, PP_FONTNAMESIZE, ULONG(std::strlen(c.font) + 1), const_cast<char*>(c.font)));
        const FONTMETRICS fm = Metrics();
        EXPECT_EQ((fm.fsType & FM_TYPE_FIXED) != 0, c.fixed);
        if (c.lAveCharWidth == 0)
            continue;
        EXPECT_EQ(fm.lAveCharWidth, c.lAveCharWidth);
        EXPECT_EQ(fm.lMaxBaselineExt, c.lMaxBaselineExt);
        EXPECT_EQ(fm.lMaxDescender, c.lMaxDescender);
        EXPECT_EQ(fm.lMaxAscender + fm.lMaxDescender, fm.lMaxBaselineExt);
    }
    FONTMETRICS fm;
    std::memset(&fm, 0x55, sizeof fm);
    const HPS hps = WinGetPS(hwnd);
    EXPECT_TRUE(GpiQueryFontMetrics(hps, 64, &fm)) << "a short buffer gets the start";
    EXPECT_EQ(fm.lAveCharWidth, LONG(0x55555555)) << "and nothing beyond it";
    WinReleasePS(hps);
    EXPECT_FALSE(GpiQueryFontMetrics(0x7FFFFFFFu, sizeof fm, &fm));
}

// Every byte is one cell of its glyph, on an exact grid of the average width, and nothing of it
// reaches outside its row: the rows between stay untouched. In sizes whose glyphs reach the
// bottom of their cells.
TEST_P(Paint, EachByteIsOneGlyphCellOnTheGrid)
{
    Show();
    for (const char* font :
        { "10.System Monospaced", "9.System Monospaced", "14.System Monospaced" }) {
        SCOPED_TRACE(font);
        ASSERT_TRUE(WinSetPresParam(
            hwnd, PP_FONTNAMESIZE, ULONG(std::strlen(font) + 1), const_cast<char*>(font)));
        Fill(RECTL { 0, 0, kWidth, kHeight }, CLR_BACKGROUND);
        const FONTMETRICS fm = Metrics();
        const int cw = fm.lAveCharWidth;
        const int lh = fm.lMaxBaselineExt;
        // 0x01, 0x1F and 0x7F are glyphs too; 0xA8 stands for NUL in the log; 0xDB fills its
        // cell.
        std::string text = "Wi\x01\x1F\x7F\xA8\xB3\xDB_gjy";
        for (int i = 0; i < 100; ++i)
            text += char('a' + i % 26);
        // Rows that start on a whole device pixel and rows that do not at the fractional ratios.
        const int rows[] = { 0, 2, 5 };
        for (const int row : rows)
            Text(0, kHeight - lh * (row + 1) + fm.lMaxDescender, text);
        const QImage pixels = PmWindowPixels(hwnd);
        EXPECT_EQ(pixels.devicePixelRatio(), GetParam()) << "sharp text at the screen's ratio";
        EXPECT_EQ(pixels.size(), QSize(kWidth, kHeight) * GetParam());
        for (int row = 0; row < kHeight / lh; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            if (std::find(std::begin(rows), std::end(rows), row) == std::end(rows)) {
                EXPECT_TRUE(AllOf(QRect(0, row * lh, kWidth, lh), Background()));
                continue;
            }
            for (size_t i = 0; i * cw + cw <= size_t(kWidth); ++i) {
                SCOPED_TRACE(i);
                const QImage cell = Part(QRect(int(i) * cw, row * lh, cw, lh));
                EXPECT_EQ(cell, Cell(static_cast<unsigned char>(text[i]), cell.size()));
            }
        }
        EXPECT_TRUE(AllOf(QRect(0, kHeight / lh * lh, kWidth, kHeight % lh), Background()));
    }
}

TEST_P(Paint, BeginPaintDrawsOnlyInsideTheInvalidRegionAndValidatesIt)
{
    Show();
    ASSERT_TRUE(PumpUntil([&] { return true; }));
    Fill(RECTL { 0, 0, kWidth, kHeight }, CLR_NEUTRAL);
    const QRgb ink = Part(QRect(0, 0, 1, 1)).pixel(0, 0);
    ASSERT_NE(ink, Background());

    RECTL painted {};
    int paints = 0;
    s_proc = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg != WM_PAINT)
            return WinDefWindowProc(h, msg, mp1, mp2);
        ++paints;
        const HPS hps = WinBeginPaint(h, 0, &painted);
        GpiErase(hps);
        WinEndPaint(hps);
        return 0;
    };
    const RECTL a { 10, 20, 30, 40 };
    const RECTL b { 50, 100, 60, 110 };
    WinInvalidateRect(hwnd, &a, FALSE);
    WinInvalidateRect(hwnd, &b, FALSE);
    ASSERT_TRUE(PumpUntil([&] { return paints > 0; }));
    PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(paints, 1) << "the paint validated the window";
    EXPECT_EQ(painted.xLeft, 10);
    EXPECT_EQ(painted.yBottom, 20);
    EXPECT_EQ(painted.xRight, 60);
    EXPECT_EQ(painted.yTop, 110);
    // PM y 20..40 is Qt y 120..140.
    EXPECT_TRUE(AllOf(QRect(10, 120, 20, 20), Background()));
    EXPECT_TRUE(AllOf(QRect(50, 50, 10, 10), Background()));
    EXPECT_TRUE(AllOf(QRect(30, 60, 20, 60), ink)) << "between the two rectangles";
    EXPECT_TRUE(AllOf(QRect(0, 0, kWidth, 50), ink));
}

// A scroll moves the pixels and whatever waited to be painted, and the uncovered strip is
// background at once, before any WM_PAINT. Where a row is not a whole number of device pixels
// the move cannot be exact: the whole window is to be painted then.
TEST_P(Paint, ScrollMovesPixelsAndTheInvalidRegionAndClearsTheStrip)
{
    Show();
    PumpFor(std::chrono::milliseconds(0));
    const FONTMETRICS fm = Metrics();
    const int lh = fm.lMaxBaselineExt;
    // Ten rows of text, each different; the scrolls wrap the ring several times.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int r = 0; r < kHeight / lh; ++r)
            Text(0, kHeight - lh * (r + 1) + fm.lMaxDescender,
                std::string(size_t(r + 1 + round), char('A' + r)));
        const QImage before = PmWindowPixels(hwnd);
        const RECTL pending { 0, 0, 5, 5 }; // invalid at the bottom-left corner
        WinInvalidateRect(hwnd, &pending, FALSE);
        RECTL strip {};
        EXPECT_EQ(
            WinScrollWindow(hwnd, 0, lh, nullptr, nullptr, 0, &strip, SW_INVALIDATERGN), RGN_RECT);
        EXPECT_EQ(strip.yBottom, 0);
        EXPECT_EQ(strip.yTop, lh);
        EXPECT_EQ(strip.xRight, kWidth);
        const QImage after = PmWindowPixels(hwnd);
        const qreal dpr = after.devicePixelRatio();
        const bool exact = qFuzzyCompare(lh * dpr, qreal(qRound(lh * dpr)));
        const int moved = qRound((kHeight - lh) * dpr);
        if (exact) {
            EXPECT_EQ(after.copy(0, 0, after.width(), moved),
                before.copy(0, qRound(lh * dpr), before.width(), moved));
        }
        EXPECT_TRUE(AllOf(QRect(0, kHeight - lh, kWidth, lh), Background()));

        // The paint that follows covers the strip and the corner moved up with the pixels.
        RECTL painted {};
        s_proc = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
            if (msg != WM_PAINT)
                return WinDefWindowProc(h, msg, mp1, mp2);
            WinEndPaint(WinBeginPaint(h, 0, &painted));
            return 0;
        };
        WinUpdateWindow(hwnd);
        EXPECT_EQ(painted.yBottom, 0);
        EXPECT_EQ(painted.yTop, exact ? lh + 5 : kHeight);
    }
}

TEST_P(Paint, ResizeKeepsTheCornerThatCalcValidRectsAsksFor)
{
    struct Case {
        const char* name;
        MRESULT cvr;
        QPoint markAfter; // where the top-left marker is after growing by 20 x 30
    };
    for (const Case& c : { Case { "top-left", CVR_ALIGNLEFT | CVR_ALIGNTOP, { 0, 0 } },
             Case { "bottom-left (the default)", CVR_ALIGNLEFT | CVR_ALIGNBOTTOM, { 0, 30 } },
             Case { "bottom-right", CVR_ALIGNRIGHT | CVR_ALIGNBOTTOM, { 20, 30 } } }) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<USHORT, USHORT>> sizes;
        s_proc = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
            if (msg == WM_CALCVALIDRECTS)
                return c.cvr;
            if (msg == WM_SIZE)
                sizes.emplace_back(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
            return WinDefWindowProc(h, msg, mp1, mp2);
        };
        QWidget* widget = PmWidgetOfWindow(hwnd);
        widget->resize(kWidth, kHeight);
        Show();
        Fill(RECTL { 0, 0, kWidth, kHeight }, CLR_BACKGROUND);
        Fill(RECTL { 0, kHeight - 10, 10, kHeight }, CLR_NEUTRAL); // top-left 10 x 10
        const QRgb ink = Part(QRect(0, 0, 1, 1)).pixel(0, 0);
        sizes.clear();
        widget->resize(kWidth + 20, kHeight + 30);
        ASSERT_TRUE(PumpUntil([&] { return !sizes.empty(); }));
        EXPECT_EQ(sizes.back(), std::make_pair(USHORT(kWidth + 20), USHORT(kHeight + 30)));
        EXPECT_TRUE(AllOf(QRect(c.markAfter, QSize(10, 10)), ink));
        EXPECT_FALSE(AllOf(QRect(c.markAfter + QPoint(10, 0), QSize(1, 1)), ink));
    }
}

TEST_P(Paint, AShownWindowIsOnTheScreenWhenShowingReturns)
{
    HWND shown = 0;
    PmSetShownHook([&](HWND h) { shown = h; });
    int erased = 0;
    s_proc = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_ERASEBACKGROUND)
            ++erased;
        if (msg != WM_PAINT)
            return WinDefWindowProc(h, msg, mp1, mp2);
        const HPS hps = WinBeginPaint(h, 0, nullptr);
        GpiErase(hps);
        const POINTL ptl { 0, 100 };
        GpiCharStringAt(hps, &ptl, 5, "Hello");
        WinEndPaint(hps);
        return 0;
    };
    WinShowWindow(hwnd, TRUE);
    EXPECT_EQ(shown, hwnd);
    EXPECT_GE(PmQueryScreenUpdates(hwnd), 1);
    EXPECT_FALSE(AllOf(QRect(0, 0, kWidth, kHeight), Background())) << "the text is there";
    EXPECT_EQ(erased, 0) << "only a frame's client is offered WM_ERASEBACKGROUND";
    PmSetShownHook({});
}

INSTANTIATE_TEST_SUITE_P(Ratio, Paint, ::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0),
    [](const ::testing::TestParamInfo<double>& info) {
        // x1, x1_25 ...; appended, not "x" + std::to_string(...): g++ 12 at -O3 warns falsely
        // (-Wrestrict) on that.
        std::string name(1, 'x');
        name += std::to_string(int(info.param));
        if (const int quarters = int(info.param * 100) % 100; quarters != 0) {
            name += '_';
            name += std::to_string(quarters);
        }
        return name;
    });

} // namespace
