// Glyph sets of code page 437, rendered once per font, colour and device pixel ratio.
#include "platform/pm/internal/paint/pmglyphs.h"

#include "platform/pm/internal/core/cp437.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <map>

namespace pm {

namespace {

constexpr int kSlotsPerRow = 16;
// Fonts and colours in use are few; a cache that outgrows this is started afresh.
constexpr size_t kMaxCachedSets = 32;

struct LastHit {
    QFont font;
    qreal dpr = 0;
    QRgb colour = 0;
    std::shared_ptr<const GlyphSet> set;
};

LastHit& Last()
{
    static LastHit last;
    return last;
}

std::map<QString, std::shared_ptr<const GlyphSet>>& Cache()
{
    static std::map<QString, std::shared_ptr<const GlyphSet>> cache;
    return cache;
}

// The most device pixels that a logical length covers at ratio dpr, wherever it starts.
int DevicePixels(int logical, qreal dpr)
{
    return qCeil(logical * dpr - 1e-6);
}

} // namespace

FontCell CellOf(const QFont& font)
{
    const QFontMetrics fm(font);
    const bool fixed = QFontInfo(font).fixedPitch();
    return FontCell { fm.averageCharWidth(), fm.height(), fm.ascent(), fm.descent(), fm.maxWidth(),
        fixed };
}

GlyphSet::GlyphSet(const QFont& font, qreal dpr, QRgb colour)
    : m_cell(CellOf(font))
    , m_dpr(dpr)
{
    const QFontMetricsF fm(font);
    m_slotWidth = std::max(1, m_cell.charWidth);
    for (int b = 0; b < 256; ++b) {
        // A fixed-pitch font sits on an exact grid of the average width: its own advance
        // (7.81 px for DejaVu Sans Mono 10 pt) would drift off the columns along a row.
        const QChar glyph(Cp437Glyph(static_cast<unsigned char>(b)));
        m_advance[size_t(b)] = m_cell.fixedPitch ? m_cell.charWidth
                                                 : std::max(1, qRound(fm.horizontalAdvance(glyph)));
        m_slotWidth = std::max(m_slotWidth, m_advance[size_t(b)]);
    }
    // Every slot starts on a whole device pixel, so that every glyph is rendered at the same
    // phase of the pixel grid and copies without resampling; a slot is as large as the largest
    // cell its glyph will be cut to.
    const int height = std::max(1, m_cell.lineHeight);
    m_slotDevice = QSize(DevicePixels(m_slotWidth, dpr), DevicePixels(height, dpr));
    m_atlas = QImage(kSlotsPerRow * m_slotDevice.width(), kSlotsPerRow * m_slotDevice.height(),
        QImage::Format_ARGB32_Premultiplied);
    m_atlas.setDevicePixelRatio(dpr);
    m_atlas.fill(Qt::transparent);
    QPainter p(&m_atlas);
    p.setFont(font);
    p.setPen(QColor::fromRgb(colour));
    for (int b = 0; b < 256; ++b) {
        const QRect s = source(static_cast<unsigned char>(b));
        const QRectF slot(s.x() / dpr, s.y() / dpr, s.width() / dpr, s.height() / dpr);
        p.save();
        p.setClipRect(slot);
        p.drawText(QPointF(slot.x(), slot.y() + m_cell.ascent),
            QString(QChar(Cp437Glyph(static_cast<unsigned char>(b)))));
        p.restore();
    }
}

std::shared_ptr<const GlyphSet> GlyphSet::Get(const QFont& font, qreal dpr, QRgb colour)
{
    // Every presentation space asks again, mostly for what was asked last; a font's key is
    // slow to build.
    LastHit& last = Last();
    if (last.set && last.font == font && last.dpr == dpr && last.colour == colour)
        return last.set;
    const QString key = font.key() + QLatin1Char('/') + QString::number(dpr) + QLatin1Char('/')
        + QString::number(colour);
    auto& cache = Cache();
    auto it = cache.find(key);
    if (it != cache.end()) {
        last = { font, dpr, colour, it->second };
        return it->second;
    }
    if (cache.size() >= kMaxCachedSets)
        cache.clear();
    auto set = std::make_shared<const GlyphSet>(font, dpr, colour);
    cache.emplace(key, set);
    last = { font, dpr, colour, set };
    return set;
}

QRect GlyphSet::source(unsigned char byte) const
{
    return QRect((byte % kSlotsPerRow) * m_slotDevice.width(),
        (byte / kSlotsPerRow) * m_slotDevice.height(), DevicePixels(m_advance[byte], m_dpr),
        m_slotDevice.height());
}

QImage GlyphSet::cellImage(unsigned char byte) const
{
    QImage image = m_atlas.copy(source(byte));
    image.setDevicePixelRatio(m_dpr);
    return image;
}

void ClearGlyphCache()
{
    Cache().clear();
    Last() = LastHit();
}

} // namespace pm
