// The ring of rows behind a window's pixels.
#include "platform/pm/pmsurface.h"

#include "platform/pm/pmpaint.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pm {

namespace {

// qFuzzyCompare allows for rounding noise in the ratio: 2.0 passes, while 1.5 is compared with its
// rounded 2 and fails.
bool Integral(qreal v)
{
    return qFuzzyCompare(v, qreal(qRound(v)));
}

// Each colour channel of a pixel times alpha / 255, rounded as the painter's own blending does,
// so that a glyph written directly looks exactly like one drawn.
inline QRgb ByteMul(QRgb x, uint alpha)
{
    // Two channels are multiplied at once, each in its own 16 bits; 255 * 255 still fits, so
    // neither spills into the other. Adding the high byte and 0x80 before the shift divides by 255
    // with rounding: 200 at alpha 128 gives 25600, then 25828, then 100.
    uint t = (x & 0xff00ff) * alpha;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * alpha;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

} // namespace

// A partly covered pixel counts as a whole one: 3 rows at ratio 1.5 are 4.5 pixels, so 5. The 1e-6
// keeps floating-point noise just above a whole number from adding a pixel.
int Surface::physical(int logical) const
{
    return qCeil(logical * m_dpr - 1e-6);
}

// The bottom of a band is exclusive. With 100 rows at ratio 1 and m_top 30, band 0 shows rows 0 to
// 69 from image row 30 on, and band 1 shows rows 70 to 99 from image row 0 on.
Surface::Band Surface::band(int i) const
{
    // With a ring, logical row 0 starts at image row m_top and the image's end wraps to its
    // start; m_top stays a whole number of logical rows, so both pieces start on a logical row.
    const int split = qRound((m_image.height() - m_top) / m_dpr);
    if (m_top == 0)
        return Band { 0, m_size.height(), 0 };
    return i == 0 ? Band { 0, split, m_top } : Band { split, m_size.height(), 0 };
}

void Surface::rotate(int rows)
{
    const int height = m_image.height();
    // The remainder of a negative number is negative in C++, hence the second step: m_top 10 moved
    // by -30 in 100 rows gives -20, then 80.
    m_top = ((m_top + rows) % height + height) % height;
}

// Returns the part of the new window that holds no old pixels and must be painted. The offset
// tells where the old picture's top-left corner went; it stays (0, 0) when nothing is kept.
QRegion Surface::resize(QSize size, qreal dpr, ULONG cvr, QRgb background, QPoint* pOffset)
{
    if (pOffset)
        *pOffset = QPoint(0, 0);
    const QRect whole(QPoint(0, 0), size);
    QRegion lost(whole);
    if (size.isEmpty()) {
        m_image = QImage();
        m_size = size;
        m_dpr = dpr;
        m_top = 0;
        return lost;
    }
    // The size is worked out here because physical() still uses the old ratio at this point.
    QImage image(
        qCeil(size.width() * dpr - 1e-6), qCeil(size.height() * dpr - 1e-6), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(background);
    if (!m_image.isNull() && qFuzzyCompare(dpr, m_dpr) && !(cvr & CVR_REDRAW)) {
        // PM's origin is the bottom-left corner, so that is where pixels stay unless told.
        const int x
            = (cvr & CVR_ALIGNRIGHT) && !(cvr & CVR_ALIGNLEFT) ? size.width() - m_size.width() : 0;
        // Growing from 100 to 120 rows without CVR_ALIGNTOP gives y = 20: the old picture moves
        // down and the top 20 rows are lost.
        const int y = (cvr & CVR_ALIGNTOP) ? 0 : size.height() - m_size.height();
        const QRect kept = QRect(QPoint(x, y), m_size).intersected(whole);
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // The snapshot has its rows in window order, which is why m_top can go back to 0 below.
        p.drawImage(QPoint(x, y), snapshot());
        lost -= kept;
        if (pOffset)
            *pOffset = QPoint(x, y);
    }
    m_image = std::move(image);
    m_size = size;
    m_dpr = dpr;
    m_top = 0;
    return lost;
}

// Moves the pixels inside the area; what leaves it is cut off. The strip uncovered is not cleared,
// so it needs painting afterwards. The result is false when a fractional ratio keeps the move from
// being pixel for pixel.
bool Surface::scroll(const QRect& area, QPoint delta)
{
    const QRect whole(QPoint(0, 0), m_size);
    const QRect moved = area.intersected(whole);
    if (moved.isEmpty() || delta.isNull() || m_image.isNull())
        return true;
    const bool exact = Integral(m_dpr);
    // A vertical move of the whole window copies no pixels, only m_top changes: 10 rows down at
    // ratio 1 puts m_top 10 rows back, so row 10 shows what row 0 did.
    if (moved == whole && delta.x() == 0 && exact) {
        if (std::abs(delta.y()) < m_size.height())
            rotate(-physical(delta.y()));
    } else if (std::abs(delta.x()) < moved.width() && std::abs(delta.y()) < moved.height()) {
        const QImage picture = snapshot();
        const QRect source(QPoint(physical(moved.x()), physical(moved.y())),
            QSize(physical(moved.width()), physical(moved.height())));
        // Source and target may overlap, so the drawing reads from a separate copy.
        const QImage part = picture.copy(source);
        paint(moved, [&](QPainter& p) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(
                QRectF(moved.translated(delta)), part, QRectF(QPointF(0, 0), QSizeF(part.size())));
        });
    }
    return exact;
}

void Surface::fill(const QRect& r, QRgb colour)
{
    paint(r, [&](QPainter& p) { p.fillRect(r, QColor::fromRgb(colour)); });
}

// fillPixels and blendPixels round the ratio to a whole factor, so their coordinates are exact
// only when this is true.
bool Surface::wholePixels() const
{
    return Integral(m_dpr);
}

// Takes a physical row counted from the top of the window. The image must not be null, as its
// height is the divisor.
QRgb* Surface::row(int y)
{
    return reinterpret_cast<QRgb*>(m_image.scanLine((y + m_top) % m_image.height()));
}

void Surface::fillPixels(const QRect& r, QRgb colour)
{
    const QRect clipped = r.intersected(QRect(QPoint(0, 0), m_size));
    if (clipped.isEmpty() || m_image.isNull())
        return;
    const int k = qRound(m_dpr);
    const QRgb pixel = 0xff000000 | colour;
    // QRect's bottom is inclusive: logical rows 2 to 3 at factor 2 are physical rows 4 to 7.
    for (int y = clipped.top() * k; y < (clipped.bottom() + 1) * k; ++y) {
        QRgb* line = row(y);
        std::fill(
            line + ptrdiff_t(clipped.left()) * k, line + ptrdiff_t(clipped.right() + 1) * k, pixel);
    }
}

// The position and clip are logical, but src is in image pixels and is copied one to one, not
// scaled by the ratio. The source must hold 32-bit premultiplied pixels, and src must lie inside
// it.
void Surface::blendPixels(QPoint at, const QImage& image, const QRect& src, const QRect& clip)
{
    if (m_image.isNull())
        return;
    const int k = qRound(m_dpr);
    const QRect logical = clip.intersected(QRect(QPoint(0, 0), m_size));
    const QRect area(logical.topLeft() * k, logical.size() * k);
    const QRect target = QRect(at * k, src.size()).intersected(area);
    if (target.isEmpty())
        return;
    // What the clip cuts off at the left or top is skipped in the source too: a target moved from
    // x 10 to 12 starts reading 2 pixels further in.
    const QPoint from = src.topLeft() + (target.topLeft() - at * k);
    for (int y = 0; y < target.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(from.y() + y)) + from.x();
        QRgb* d = row(target.top() + y) + target.left();
        for (int x = 0; x < target.width(); ++x) {
            const QRgb p = s[x];
            if (p >= 0xff000000)
                d[x] = p;
            else if (p != 0)
                d[x] = p + ByteMul(d[x], qAlpha(~p));
        }
    }
}

// The callback draws in window coordinates and may run once for each band, so it must draw the
// same picture each time.
void Surface::paint(const QRect& area, const std::function<void(QPainter&)>& draw)
{
    const QRect clip = area.intersected(QRect(QPoint(0, 0), m_size));
    if (clip.isEmpty() || m_image.isNull())
        return;
    for (int i = 0; i < bandCount(); ++i) {
        const Band b = band(i);
        const QRect part = clip.intersected(QRect(0, b.top, m_size.width(), b.bottom - b.top));
        if (part.isEmpty())
            continue;
        // With 100 rows at ratio 1 and m_top 30, band 0 is shifted by 30 and band 1 by -70. The
        // clip is set before the translation, hence in image coordinates, and keeps each run out
        // of the other band's rows.
        const int shift = qRound(b.first / m_dpr) - b.top;
        QPainter p(&m_image);
        p.setClipRect(part.translated(0, shift));
        p.translate(0, shift);
        draw(p);
    }
}

void Surface::present(QPainter& p, const QRegion& region) const
{
    if (m_image.isNull())
        return;
    for (int i = 0; i < bandCount(); ++i) {
        const Band b = band(i);
        const QRegion part = region & QRect(0, b.top, m_size.width(), b.bottom - b.top);
        for (const QRect& r : part) {
            // The source rectangle is in image pixels: in the same example, row 80 lies 10 below
            // the top of band 1 and is read from image row 10.
            const QRectF source(r.x() * m_dpr, (r.y() - b.top) * m_dpr + b.first, r.width() * m_dpr,
                r.height() * m_dpr);
            p.drawImage(QRectF(r), m_image, source);
        }
    }
}

QImage Surface::snapshot() const
{
    if (m_image.isNull())
        return QImage();
    QImage out(m_image.size(), m_image.format());
    out.setDevicePixelRatio(m_dpr);
    const int height = m_image.height();
    const auto bytes = size_t(m_image.bytesPerLine());
    for (int y = 0; y < height; ++y)
        std::memcpy(out.scanLine(y), m_image.constScanLine((y + m_top) % height), bytes);
    return out;
}

} // namespace pm
