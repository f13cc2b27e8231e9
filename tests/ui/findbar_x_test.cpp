// The find bar typed into on a real X server: Ctrl+Shift+F opens it under the log, the letters
// search as they come, the current match shows inverted on the screen and the others underlined,
// Enter and Shift+Enter step, and Esc closes it without a break while Esc in the log still
// breaks.
#include "xview_fixture.h"

#include "ui/findbar.h"
#include "ui/resources.h"
#include "view/viewmarks.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

class FindBarOnX : public XViewFixture {
protected:
    void SetUp() override
    {
        // Before the frame, which takes its accelerators when it is made.
        RegisterResources();
        XViewFixture::SetUp();
        Open();
    }
    void TearDown() override
    {
        CloseFindBar(app.get());
        XViewFixture::TearDown();
    }

    // What the screen shows of the cells lCol ... lCol + cCols - 1 of log row lRow.
    QImage Cells(LONG lRow, LONG lCol, LONG cCols) const
    {
        const ScrollData* psd = Data();
        const QPoint origin = PmWidgetOfWindow(hwndView)->mapToGlobal(
            QPoint(int((lCol - psd->lHorzPos) * psd->lCharWidth),
                int((lRow - psd->lVertPos) * psd->lLineHeight)));
        return QGuiApplication::primaryScreen()
            ->grabWindow(
                0, origin.x(), origin.y(), int(cCols * psd->lCharWidth), int(psd->lLineHeight))
            .toImage();
    }
    // The share of dark pixels, 0 ... 1.
    static double Dark(const QImage& image)
    {
        int cDark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                cDark += QColor(image.pixel(x, y)).lightness() < 128;
        return image.isNull() ? 0 : double(cDark) / (image.width() * image.height());
    }
    // Whether the bottom rows of the image are mostly dark: an underline.
    static bool Underlined(const QImage& image)
    {
        const QImage bottom = image.copy(0, image.height() - 2, image.width(), 2);
        return Dark(bottom) > 0.8;
    }
    std::string LogAll() const
    {
        std::string str;
        for (ULONG ul = 0; ul < app->PresentationParameters.ulLines; ++ul)
            str += Row(ul) + "\n";
        return str;
    }
    static std::string Match()
    {
        LOGPOS pos {};
        ULONG cch = 0;
        return CurrentMatch(&pos, &cch) ? std::to_string(pos.lRow) + ":" + std::to_string(pos.lCol)
                                        : "none";
    }
};

TEST_F(FindBarOnX, TypedKeysSearchMarkStepAndClose)
{
    // 30 columns: the second "halt" runs from row 1 into row 2.
    Receive("Halt on\r0123456789012345678901234567halt off\r");
    ASSERT_TRUE(testsupport::XDoTool({ "key", "ctrl+shift+f" }));
    ASSERT_TRUE(testsupport::PumpUntil([] { return FindBarWindow() != 0; }, 10s));
    ASSERT_TRUE(testsupport::XDoTool({ "type", "halt" }));
    ASSERT_TRUE(testsupport::PumpUntil([] { return QueryFindBar().strPattern == "halt"; }, 10s))
        << QueryFindBar().strPattern;
    testsupport::PumpFor(100ms);
    EXPECT_EQ(Match(), "1:28");
    // The current match inverted on both rows it covers, the other one underlined.
    const double dInverted = Dark(Cells(1, 28, 2));
    const double dWrapped = Dark(Cells(2, 0, 2));
    const double dOther = Dark(Cells(0, 0, 4));
    std::cout << "dark share: current " << dInverted << " and " << dWrapped << ", other " << dOther
              << "\n";
    EXPECT_GT(dInverted, 0.6);
    EXPECT_GT(dWrapped, 0.6);
    EXPECT_LT(dOther, 0.4);
    EXPECT_TRUE(Underlined(Cells(0, 0, 4)));
    EXPECT_FALSE(Underlined(Cells(0, 5, 2))) << "\"on\" is no match";
    ASSERT_TRUE(testsupport::XDoTool({ "key", "shift+Return" }));
    EXPECT_TRUE(testsupport::PumpUntil([] { return Match() == "0:0"; }, 10s)) << Match();
    testsupport::PumpFor(100ms);
    EXPECT_GT(Dark(Cells(0, 0, 4)), 0.6);
    ASSERT_TRUE(testsupport::XDoTool({ "key", "Return" }));
    EXPECT_TRUE(testsupport::PumpUntil([] { return Match() == "1:28"; }, 10s)) << Match();
    // Esc closes the bar and the marks go; no break.
    ASSERT_TRUE(testsupport::XDoTool({ "key", "Escape" }));
    EXPECT_TRUE(testsupport::PumpUntil([] { return FindBarWindow() == 0; }, 10s));
    testsupport::PumpFor(100ms);
    EXPECT_LT(Dark(Cells(1, 28, 2)), 0.4);
    EXPECT_FALSE(Underlined(Cells(0, 0, 4)));
    EXPECT_EQ(LogAll().find("[break]"), std::string::npos);
    EXPECT_EQ(Wire(), "") << "nothing went to the station";
    // The log has the keyboard again: Esc there breaks, a letter types.
    ASSERT_TRUE(testsupport::XDoTool({ "key", "Escape", "x" }));
    EXPECT_TRUE(testsupport::PumpUntil([] { return std::string(CommandLine()) == "x"; }, 10s));
    EXPECT_NE(LogAll().find("[break]"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
