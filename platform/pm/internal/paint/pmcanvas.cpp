// A painted window's pixels between the program's drawing calls and the screen.
#include "platform/pm/internal/paint/pmcanvas.h"

#include "platform/internal/dosframe.h"
#include "platform/pm/internal/core/pmextend.h"
#include "platform/pm/internal/core/pmtable.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <cstdlib>

namespace pm {

namespace {

constexpr qreal kDefaultFrameMs = 1000.0 / 60;

// What moving area by delta leaves uncovered: usually one strip along an edge.
QRegion Uncovered(const QRect& area, QPoint delta)
{
    if (std::abs(delta.x()) >= area.width() || std::abs(delta.y()) >= area.height())
        return area;
    if (delta.x() == 0)
        return delta.y() < 0
            ? QRect(area.left(), area.bottom() + 1 + delta.y(), area.width(), -delta.y())
            : QRect(area.left(), area.top(), area.width(), delta.y());
    if (delta.y() == 0)
        return delta.x() < 0
            ? QRect(area.right() + 1 + delta.x(), area.top(), -delta.x(), area.height())
            : QRect(area.left(), area.top(), delta.x(), area.height());
    return QRegion(area) - QRegion(area.translated(delta));
}

qint64 FrameMs(const QWidget* widget)
{
    const QScreen* screen = widget->screen();
    const qreal rate = screen ? screen->refreshRate() : 0;
    return qint64(rate >= 1 ? 1000.0 / rate : kDefaultFrameMs);
}

} // namespace

Canvas::Canvas(QWidget* widget)
    : m_widget(widget)
{
    m_frameTimer.setSingleShot(true);
    QObject::connect(&m_frameTimer, &QTimer::timeout, [this] { issueUpdate(); });
    m_sinceFrame.start();
}

QRgb Canvas::foreground() const
{
    return m_widget->palette().color(QPalette::Text).rgb();
}

QRgb Canvas::background() const
{
    return m_widget->palette().color(QPalette::Base).rgb();
}

qreal Canvas::devicePixelRatio() const
{
    return m_widget->devicePixelRatioF();
}

QRegion Canvas::resize(QSize size, ULONG cvr, QPoint* pOffset)
{
    // Whatever is recorded belongs to the old geometry.
    rasterise();
    QRegion lost = m_surface.resize(size, devicePixelRatio(), cvr, background(), pOffset);
    changed(rect());
    return lost;
}

void Canvas::fill(const QRect& r, const QRegion* clip, QRgb colour)
{
    m_pending.fill(r, clip, colour, rect());
    changed(clip ? clip->boundingRect() & r : r);
}

QRect Canvas::text(QPoint topLeft, std::string_view bytes, std::shared_ptr<const GlyphSet> glyphs,
    const QRegion* clip)
{
    const QRect cells = m_pending.text(topLeft, bytes, std::move(glyphs), clip, rect());
    changed(clip ? clip->boundingRect() & cells : cells);
    return cells;
}

QRegion Canvas::scroll(const QRect& area, QPoint delta, bool* pExact)
{
    const QRect moved = area & rect();
    *pExact = true;
    if (moved.isEmpty() || delta.isNull())
        return QRegion();
    QRegion uncovered = Uncovered(moved, delta);
    const bool whole = moved == rect();
    if (whole) {
        // Recorded drawing moves along and the ring turns: no pixel is touched.
        m_pending.scroll(delta, rect());
    } else {
        rasterise();
    }
    *pExact = m_surface.scroll(moved, delta);
    for (const QRect& r : uncovered)
        m_pending.fill(r, nullptr, background(), rect());
    if (whole && *pExact && delta.x() == 0) {
        // The screen's pixels move the same way with the next frame (on the X server, not
        // through this process), so only what was not on the screen yet and the uncovered
        // strip need new pixels there.
        m_screenScroll += delta.y();
        m_dirty = m_dirty.translated(delta) & rect();
        changed(uncovered.boundingRect());
        // A frame asked for and not painted yet takes the scroll along: Qt moves the pixels
        // now and the paint covers what is new.
        if (m_updateIssued)
            issueUpdate();
    } else {
        changed(moved);
    }
    return uncovered;
}

void Canvas::rasterise()
{
    const auto watchedText = Extensions().watchedText;
    if (const std::string_view text = watchedText ? watchedText() : std::string_view();
        !text.empty()) {
        if (const std::string_view drawn = m_pending.textContaining(text); !drawn.empty())
            m_watched.assign(drawn);
    }
    m_pending.rasterise(m_surface);
}

void Canvas::changed(const QRect& r)
{
    const QRect changed = r & rect();
    if (changed.isEmpty())
        return;
    m_dirty |= changed;
    // Between asking Qt for a frame and its paint (a device read handed over at the frame's
    // deadline draws there), the change joins that frame: left out, the frame would be stamped
    // as showing it while its pixels reach the screen only with the next one.
    if (m_updateIssued)
        m_widget->update(changed);
    else if (!m_frameTimer.isActive())
        scheduleUpdate();
}

void Canvas::scheduleUpdate()
{
    const qint64 wait = FrameMs(m_widget) - m_sinceFrame.elapsed();
    if (wait <= 0)
        issueUpdate();
    else
        m_frameTimer.start(int(wait));
}

void Canvas::issueUpdate()
{
    if (m_dirty.isEmpty())
        return;
    if (m_screenScroll != 0) {
        // Qt scrolls what the screen shows and asks for a paint of what that uncovers.
        if (std::abs(m_screenScroll) < m_widget->height())
            m_widget->scroll(0, m_screenScroll);
        else
            m_dirty = rect();
        m_screenScroll = 0;
    }
    m_widget->update(m_dirty);
    m_updateIssued = true;
}

void Canvas::restartUpdates()
{
    m_updateIssued = false;
    // What the screen showed before is gone or no longer in step.
    m_screenScroll = 0;
    m_dirty = rect();
    m_frameTimer.stop();
    if (!m_dirty.isEmpty())
        scheduleUpdate();
}

void Canvas::present(QPainter& p, const QRegion& region)
{
    if (m_screenScroll != 0) {
        // Qt paints before the screen's pixels were moved (an expose): they can no longer
        // simply move, every pixel goes to the screen afresh.
        m_screenScroll = 0;
        m_dirty = rect();
    }
    m_updateIssued = false;
    m_sinceFrame.restart();
    rasterise();
    m_surface.present(p, region);
    // The device reads hand a trickle over when the next frame can take it.
    dosframe::FramePresented(
        std::chrono::steady_clock::now(), std::chrono::milliseconds(FrameMs(m_widget)));
    if (const auto presented = Extensions().framePresented)
        presented(HwndOfWidget(m_widget), m_watched);
    m_watched.clear();
    // What is still not on the screen (Qt painted less than was asked for, as an expose
    // does) goes out with the next frame.
    if ((QRegion(m_dirty) - region).isEmpty())
        m_dirty = QRect();
    if (!m_dirty.isEmpty())
        scheduleUpdate();
}

QImage Canvas::snapshot()
{
    rasterise();
    return m_surface.snapshot();
}

} // namespace pm
