// Recorded drawing: what a later fill covers and what scrolls out of the window is dropped
// before it is ever rasterised, and what stays is rasterised as drawn.
#include "platform/pm/internal/paint/pmdrawlist.h"
#include "platform/pm/internal/paint/pmfont.h"
#include "platform/pm/internal/paint/pmsurface.h"
#include "support/pm_fixture.h"

#include <QColor>

using namespace testsupport;

namespace {

class Recording : public PmFixture {
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        glyphs = pm::GlyphSet::Get(pm::DefaultTerminalFont(), 1, qRgb(0, 0, 0));
    }
    void TearDown() override
    {
        glyphs.reset();
        PmFixture::TearDown();
    }

    std::shared_ptr<const pm::GlyphSet> glyphs;
    const QRect window { 0, 0, 200, 150 };
    const QRgb white = qRgb(255, 255, 255);
};

TEST_F(Recording, AFillDropsWhatItCoversWhollyAndKeepsTheRest)
{
    pm::DrawList list;
    const int lh = glyphs->cell().lineHeight;
    // A row redrawn once per byte that arrives, each time after erasing its band.
    for (int n = 1; n <= 16; ++n) {
        list.fill(QRect(0, 0, 200, lh), nullptr, white, window);
        list.text(QPoint(0, 0), std::string(size_t(n), 'x'), glyphs, nullptr, window);
    }
    EXPECT_EQ(list.size(), 2u) << "only the last erase and the last text are left";

    list.fill(QRect(0, 0, 100, lh), nullptr, white, window);
    EXPECT_EQ(list.size(), 3u) << "a fill over part of the text drops nothing";
    list.fill(QRect(0, 0, 200, 2 * lh), nullptr, white, window);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(Recording, WhatScrollsOutOfTheWindowIsDropped)
{
    pm::DrawList list;
    const int lh = glyphs->cell().lineHeight;
    for (int row = 0; row < 5; ++row)
        list.text(QPoint(0, row * lh), "row", glyphs, nullptr, window);
    list.scroll(QPoint(0, -2 * lh), window);
    EXPECT_EQ(list.size(), 3u) << "the top two rows left the window";
    list.scroll(QPoint(0, -3 * lh + 1), window);
    EXPECT_EQ(list.size(), 1u) << "a row partly inside stays";

    // What stays is drawn where it has moved to, cut at the window's edge, as if drawn there.
    pm::Surface recorded;
    pm::Surface direct;
    for (pm::Surface* s : { &recorded, &direct })
        s->resize(window.size(), 1, 0, white);
    list.rasterise(recorded);
    EXPECT_TRUE(list.empty());
    pm::DrawList fresh;
    fresh.text(QPoint(0, 4 * lh - 5 * lh + 1), "row", glyphs, nullptr, window);
    fresh.rasterise(direct);
    EXPECT_EQ(recorded.snapshot(), direct.snapshot());
}

} // namespace
