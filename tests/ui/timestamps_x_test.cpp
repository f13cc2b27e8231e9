// The time stamps' gutter on a real X server at the device pixel ratios 1, 1.5 and 2: each row
// shows its stamp from a known clock in the gutter and its text right of it, exactly as one
// string "hh:mm:ss.mmm text" drawn in the view's font from the left edge, also after a horizontal
// scroll, which moves the text and leaves the stamps; and the screen shows those pixels.
#include "xview_fixture.h"

#include "seams/logclocktest.h"
#include "seams/pmqt.h"
#include "ui/commands.h"
#include "view/viewgutter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace clienttest;

namespace {

class GutterPixels : public XViewFixture, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override
    {
        setenv("QT_SCALE_FACTOR", std::to_string(GetParam()).c_str(), 1);
        // The stamps are local time: a zone without daylight saving, an hour east of UTC.
        setenv("TZ", "CET-1", 1);
        tzset();
        XViewFixture::SetUp();
    }
    void TearDown() override
    {
        LogTestSetClock(-1);
        if (hwndReference)
            WinDestroyWindow(hwndReference);
        XViewFixture::TearDown();
        unsetenv("QT_SCALE_FACTOR");
        unsetenv("TZ");
        tzset();
    }

    // A plain window of the view's size and font with each text drawn from its left edge, in
    // the rows of the view's first rows.
    void DrawReference(const std::vector<std::string>& texts)
    {
        const ScrollData* psd = Data();
        ASSERT_TRUE(WinRegisterClass(hab, "GutterReference", WinDefWindowProc, 0, 0));
        hwndReference = WinCreateWindow(HWND_DESKTOP, "GutterReference", "", 0, 0, 0,
            psd->usClientWidth, psd->usClientHeight, 0, HWND_TOP, 2, nullptr, nullptr);
        ASSERT_NE(hwndReference, 0u);
        PSZ pszFont = app->pszFont;
        WinSetPresParam(hwndReference, PP_FONTNAMESIZE, ULONG(std::strlen(pszFont) + 1), pszFont);
        WinShowWindow(hwndReference, TRUE);
        Pump();
        const HPS hps = WinGetPS(hwndReference);
        const RECTL rclAll = { 0, 0, psd->usClientWidth, psd->usClientHeight };
        WinFillRect(hps, &rclAll, CLR_BACKGROUND);
        for (size_t i = 0; i < texts.size(); ++i) {
            const POINTL ptl = { 0,
                LONG(psd->usClientHeight) + psd->lDescender - psd->lLineHeight * LONG(i + 1) };
            GpiCharStringAt(hps, &ptl, LONG(texts[i].size()), texts[i].data());
        }
        WinReleasePS(hps);
        Pump();
    }

    // The device pixels of the first cRows rows of a window's picture.
    QImage Rows(const QImage& picture, int cRows) const
    {
        const qreal dpr = picture.devicePixelRatio();
        const int cy = int(cRows * Data()->lLineHeight * dpr);
        QImage rows = picture.copy(0, 0, picture.width(), cy).convertToFormat(QImage::Format_RGB32);
        rows.setDevicePixelRatio(1);
        return rows;
    }

    QImage Screen() const
    {
        const QWidget* widget = PmWidgetOfWindow(hwndView);
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        QImage screen
            = QGuiApplication::primaryScreen()
                  ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
                  .toImage()
                  .convertToFormat(QImage::Format_RGB32);
        screen.setDevicePixelRatio(PmWindowPixels(hwndView).devicePixelRatio());
        return screen;
    }

    HWND hwndReference = 0;
};

TEST_P(GutterPixels, EachRowShowsItsStampLeftOfItsText)
{
    WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_TIMESTAMPS), MPFROM2SHORT(CMDSRC_MENU, 0));
    ASSERT_TRUE(Data()->fGutter);
    LogTestSetClock(45296789); // 12:34:56.789 UTC
    Receive("first row\rsecond");
    LogTestSetClock(45296789 + 3600 * 1000 * 11 + 3211); // the next day's 00:35:00.000 local
    Receive(" goes on\r\rthird");
    testsupport::PumpFor(std::chrono::milliseconds(100));
    const QImage view = Rows(PmWindowPixels(hwndView), 4);
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Rows(Screen(), 4) == view; }))
        << "the screen shows the window's pixels";

    // Over the view once the screen was read.
    DrawReference(
        { "13:34:56.789 first row", "13:34:56.789 second goes on", "", "00:35:00.000 third" });
    EXPECT_EQ(view, Rows(PmWindowPixels(hwndReference), 4)) << "ratio " << GetParam();
}

TEST_P(GutterPixels, AHorizontalScrollMovesTheTextAndLeavesTheStamps)
{
    WinSendMsg(hwndView, WM_COMMAND, MPFROMSHORT(IDM_TIMESTAMPS), MPFROM2SHORT(CMDSRC_MENU, 0));
    LogTestSetClock(45296789); // 12:34:56.789 UTC
    Receive("0123456789abcdefghijklmnopqrst");
    // Narrower than the log's 30 columns, so that the bar scrolls.
    SWP swp {};
    WinQueryWindowPos(hwndFrame, &swp);
    const LONG cxNarrower = LONG(swp.cx) - LONG(Data()->usClientWidth) + GutterWidth(Data())
        + 20 * Data()->lCharWidth;
    WinSetWindowPos(hwndFrame, 0, 0, 0, cxNarrower, swp.cy, SWP_SIZE);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Data()->lVisibleCols == 20; }));
    for (int i = 0; i < 3; ++i)
        WinSendMsg(hwndView, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(0, SB_LINEDOWN));
    testsupport::PumpFor(std::chrono::milliseconds(100));
    ASSERT_EQ(Data()->lHorzPos, 3);
    const QImage view = Rows(PmWindowPixels(hwndView), 1);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Rows(Screen(), 1) == view; }))
        << "the screen shows the window's pixels";
    DrawReference({ "13:34:56.789 3456789abcdefghijklmnopqrst" });
    EXPECT_EQ(view, Rows(PmWindowPixels(hwndReference), 1)) << "ratio " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, GutterPixels, ::testing::Values(1.0, 1.5, 2.0), [](const auto& info) {
        // Appended, not summed: g++ 12 at -O3 takes a sum here for an overlapping copy.
        std::string name = "x";
        name += std::to_string(int(info.param * 100));
        return name;
    });

} // namespace
