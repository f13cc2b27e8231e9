// The ring of rows behind a window's pixels.
#include "platform/pm/internal/paint/pmsurface.h"

#include "platform/pm/pmpaint.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pm {

namespace {

bool Integral(qreal v)
{
    return qFuzzyCompare(v, qreal(qRound(v)));
}

} // namespace

int Surface::physical(int logical) const
{
    return qCeil(logical * m_dpr - 1e-6);
}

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
    m_top = ((m_top + rows) % height + height) % height;
}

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
    QImage image(
        qCeil(size.width() * dpr - 1e-6), qCeil(size.height() * dpr - 1e-6), QImage::Format_RGB32);
    image.fill(background);
    if (!m_image.isNull() && qFuzzyCompare(dpr, m_dpr) && !(cvr & CVR_REDRAW)) {
        // PM's origin is the bottom-left corner, so that is where pixels stay unless told.
        const int x
            = (cvr & CVR_ALIGNRIGHT) && !(cvr & CVR_ALIGNLEFT) ? size.width() - m_size.width() : 0;
        const int y = (cvr & CVR_ALIGNTOP) ? 0 : size.height() - m_size.height();
        const QRect kept = QRect(QPoint(x, y), m_size).intersected(whole);
        const QPoint at(qRound(x * dpr), qRound(y * dpr));
        const QRect target = QRect(at, m_image.size()) & image.rect();
        const auto bytes = size_t(target.width()) * sizeof(QRgb);
        for (int y = target.top(); y <= target.bottom(); ++y)
            std::memcpy(reinterpret_cast<QRgb*>(image.scanLine(y)) + target.left(),
                row(y - at.y()) + (target.left() - at.x()), bytes);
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

bool Surface::scroll(const QRect& area, QPoint delta)
{
    const QRect whole(QPoint(0, 0), m_size);
    const QRect moved = area.intersected(whole);
    if (moved.isEmpty() || delta.isNull() || m_image.isNull())
        return true;
    const bool exact = Integral(m_dpr);
    if (moved == whole && delta.x() == 0 && exact) {
        if (std::abs(delta.y()) < m_size.height())
            rotate(-physical(delta.y()));
    } else if (std::abs(delta.x()) < moved.width() && std::abs(delta.y()) < moved.height()) {
        const QRect from = deviceRect(moved);
        const QPoint shift(device(delta.x()), device(delta.y()));
        // The pixels whose new place is still inside the area, row by row in the order that
        // reads each row before it is overwritten.
        const QRect source = from & from.translated(-shift);
        const auto bytes = size_t(source.width()) * sizeof(QRgb);
        for (int i = 0; i < source.height(); ++i) {
            const int y = shift.y() > 0 ? source.bottom() - i : source.top() + i;
            std::memmove(
                row(y + shift.y()) + source.left() + shift.x(), row(y) + source.left(), bytes);
        }
    }
    return exact;
}

int Surface::device(int logical) const
{
    return qRound(logical * m_dpr);
}

QRect Surface::deviceRect(const QRect& r) const
{
    // Both edges of a logical rectangle are rounded on their own, so that rectangles that meet
    // in logical pixels meet in device pixels, at any ratio; the window's own edge is the
    // image's, which a fractional size rounds up.
    const QRect inside = r & QRect(QPoint(0, 0), m_size);
    if (inside.isEmpty())
        return QRect();
    const int left = device(inside.left());
    const int top = device(inside.top());
    const int right
        = inside.right() + 1 >= m_size.width() ? m_image.width() : device(inside.right() + 1);
    const int bottom
        = inside.bottom() + 1 >= m_size.height() ? m_image.height() : device(inside.bottom() + 1);
    return QRect(left, top, right - left, bottom - top);
}

QRgb* Surface::row(int y)
{
    return reinterpret_cast<QRgb*>(m_image.scanLine((y + m_top) % m_image.height()));
}

Surface::Drawing::Drawing(Surface& surface)
    : m_surface(surface)
{
    if (!surface.m_image.isNull())
        m_painter.begin(&surface.m_image);
}

template <typename Draw> void Surface::Drawing::inRing(const QRect& target, Draw draw)
{
    // Window rows from the ring's split on lie at the start of the image.
    const int height = m_surface.m_image.height();
    const int split = height - m_surface.m_top;
    const QRect above
        = target & QRect(target.left(), target.top(), target.width(), split - target.top());
    const QRect below = target & QRect(target.left(), split, target.width(), height);
    if (!above.isEmpty())
        draw(above, m_surface.m_top);
    if (!below.isEmpty())
        draw(below, -split);
}

void Surface::Drawing::fill(const QRect& r, QRgb colour)
{
    if (!m_painter.isActive())
        return;
    const QColor c = QColor::fromRgb(colour);
    inRing(m_surface.deviceRect(r),
        [&](const QRect& part, int shift) { m_painter.fillRect(part.translated(0, shift), c); });
}

void Surface::Drawing::blend(QPoint at, const QImage& image, const QRect& src, const QRect& clip)
{
    if (!m_painter.isActive())
        return;
    const QPoint origin(m_surface.device(at.x()), m_surface.device(at.y()));
    const QRect target = QRect(origin, src.size()) & m_surface.deviceRect(clip);
    // Unscaled blits in device pixels, already cut to the target: the painter's fastest path,
    // and the same pixels at every ratio.
    inRing(target, [&](const QRect& part, int shift) {
        m_painter.drawImage(
            part.translated(0, shift), image, part.translated(src.topLeft() - origin));
    });
}

void Surface::present(QPainter& p, const QRegion& region) const
{
    if (m_image.isNull())
        return;
    for (int i = 0; i < bandCount(); ++i) {
        const Band b = band(i);
        const QRegion part = region & QRect(0, b.top, m_size.width(), b.bottom - b.top);
        for (const QRect& r : part) {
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
