// Scrolls of a whole window on a real X server: the screen's pixels are moved there and only
// what is new is sent, so what the screen shows must still be exactly the window's pixels,
// however scrolls and drawing mix between two frames. At the device pixel ratios of 100 % to 200 %
// in steps of a quarter.
#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "seams/pmtest.h"
#include "support/pm_fixture.h"
#include "support/xserver.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <string>

using namespace testsupport;

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 150;
constexpr LONG kRow = 15; // the default font's line height

class ScreenScroll : public PmFixture, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.why();
        setenv("QT_SCALE_FACTOR", std::to_string(GetParam()).c_str(), 1);
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, "ScreenScrollTest", WinDefWindowProc, 0, 0));
        hwnd = WinCreateWindow(HWND_DESKTOP, "ScreenScrollTest", "", 0, 0, 0, kWidth, kHeight, 0,
            HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(hwnd, 0u);
        WinShowWindow(hwnd, TRUE);
        for (int i = 0; i < kHeight / kRow; ++i)
            DrawRow(i, "row " + std::to_string(i));
        ASSERT_TRUE(ScreenShowsThePixels());
    }
    void TearDown() override
    {
        WinDestroyWindow(hwnd);
        PmFixture::TearDown();
        unsetenv("QT_SCALE_FACTOR");
    }

    // Draws text into row i (0 at the top), over a cleared band.
    void DrawRow(int i, const std::string& text)
    {
        const HPS hps = WinGetPS(hwnd);
        const LONG yBottom = kHeight - (i + 1) * kRow;
        const RECTL band { 0, yBottom, kWidth, yBottom + kRow };
        WinFillRect(hps, &band, CLR_BACKGROUND);
        const POINTL ptl { 2, yBottom + 4 };
        GpiCharStringAt(hps, &ptl, LONG(text.size()), text.data());
        WinReleasePS(hps);
    }

    // Moves the whole picture up by rows and draws the rows it uncovers at the bottom.
    void ScrollUp(int rows, const std::string& tag)
    {
        WinScrollWindow(hwnd, 0, rows * kRow, nullptr, nullptr, 0, nullptr, SW_INVALIDATERGN);
        for (int i = kHeight / kRow - rows; i < kHeight / kRow; ++i)
            DrawRow(i, tag + " " + std::to_string(i));
    }

    QImage Screen() const
    {
        const QWidget* widget = PmWidgetOfWindow(hwnd);
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        QImage screen = QGuiApplication::primaryScreen()
                            ->grabWindow(0, origin.x(), origin.y(), kWidth, kHeight)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
        screen.setDevicePixelRatio(1);
        return screen;
    }

    // Whether the X server's screen comes to show the window's own pixels.
    bool ScreenShowsThePixels()
    {
        return PumpUntil([&] {
            QImage pixels = PmWindowPixels(hwnd).convertToFormat(QImage::Format_RGB32);
            pixels.setDevicePixelRatio(1);
            return Screen() == pixels;
        });
    }

    XServer server;
    HWND hwnd = 0;
};

TEST_P(ScreenScroll, ScrollsBetweenTwoFramesAddUp)
{
    ScrollUp(1, "a");
    ScrollUp(2, "b");
    DrawRow(3, "drawn between the scrolls");
    ScrollUp(1, "c");
    EXPECT_TRUE(ScreenShowsThePixels());
    ScrollUp(3, "d");
    EXPECT_TRUE(ScreenShowsThePixels());
}

TEST_P(ScreenScroll, AScrollFartherThanTheWindowShowsOnlyTheNewPixels)
{
    ScrollUp(6, "a");
    ScrollUp(6, "b");
    EXPECT_TRUE(ScreenShowsThePixels());
}

TEST_P(ScreenScroll, APaintBeforeTheScrollReachedTheScreenShowsEverythingAfresh)
{
    ScrollUp(2, "a");
    // Qt paints part of the window before the next frame has moved the screen's pixels, as an
    // expose does.
    PmWidgetOfWindow(hwnd)->repaint(QRect(0, kHeight - 4 * kRow, kWidth, 4 * kRow));
    EXPECT_TRUE(ScreenShowsThePixels());
}

// A device read handed over at a frame's deadline draws after the frame has been asked for and
// before Qt paints it: that one frame must bring all of it to the screen, the scrolls too.
TEST_P(ScreenScroll, WhatIsDrawnBeforeTheAskedForFrameIsPaintedGoesOutWithIt)
{
    // A frame's time without drawing: the next change asks for its frame at once.
    PumpFor(std::chrono::milliseconds(50));
    const int before = PmQueryScreenUpdates(hwnd);
    ScrollUp(1, "asked");
    ScrollUp(2, "late");
    DrawRow(2, "drawn late");
    ASSERT_TRUE(PumpUntil([&] { return PmQueryScreenUpdates(hwnd) > before; }));
    QImage pixels = PmWindowPixels(hwnd).convertToFormat(QImage::Format_RGB32);
    pixels.setDevicePixelRatio(1);
    EXPECT_TRUE(Screen() == pixels) << "the frame left part of the drawing to the next one";
}

INSTANTIATE_TEST_SUITE_P(Ratio, ScreenScroll, ::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0),
    [](const ::testing::TestParamInfo<double>& info) {
        // x1, x1_25 ...; appended, not "x" + std::to_string(...): g++ 12 at -O3 warns falsely
        // (-Wrestrict).
        std::string name(1, 'x');
        name += std::to_string(int(info.param));
        if (const int quarters = int(info.param * 100) % 100; quarters != 0) {
            name += '_';
            name += std::to_string(quarters);
        }
        return name;
    });

} // namespace
