// The painting state of a window that the program paints: its current pixels, the drawing
// recorded for them, and the screen updates, at most one per display frame. Internal to
// platform/pm.
#pragma once

#include "platform/pm/internal/paint/pmdrawlist.h"
#include "platform/pm/internal/paint/pmsurface.h"

#include <QElapsedTimer>
#include <QTimer>

#include <string>
#include <string_view>

class QWidget;

namespace pm {

class Canvas {
public:
    explicit Canvas(QWidget* widget);

    // The window in logical pixels, origin top-left.
    QRect rect() const { return QRect(QPoint(0, 0), m_surface.size()); }
    // The window system's default colours for text and background.
    QRgb foreground() const;
    QRgb background() const;
    // The ratio the screen shows the window at; glyphs are rendered at it.
    qreal devicePixelRatio() const;
    // The ratio the current pixels were made at.
    qreal surfaceRatio() const { return m_surface.devicePixelRatio(); }

    // Follows the widget's new size (and ratio). cvr says where the valid pixels stay
    // (WM_CALCVALIDRECTS). Returns the part that lost its pixels; *pOffset is how far the kept
    // pixels moved.
    QRegion resize(QSize size, ULONG cvr, QPoint* pOffset);

    void fill(const QRect& r, const QRegion* clip, QRgb colour);
    // Returns the cells of the text.
    QRect text(QPoint topLeft, std::string_view bytes, std::shared_ptr<const GlyphSet> glyphs,
        const QRegion* clip);

    // Moves the pixels inside area by delta and fills what the move uncovers with the
    // background. Returns the uncovered part; *pExact is false when the move could not be exact
    // and area must be repainted.
    QRegion scroll(const QRect& area, QPoint delta, bool* pExact);

    // The pixels of r have changed: the screen shows them by the next display frame.
    void changed(const QRect& r);

    // Paints region of the window onto p (the widget's paint event), rasterising what is
    // recorded first.
    void present(QPainter& p, const QRegion& region);

    // The current pixels, everything recorded rasterised, at the device pixel ratio.
    QImage snapshot();

    // Whether pixels have changed that the screen does not show yet.
    bool updatePending() const { return !m_dirty.isEmpty(); }

    // The widget has been hidden or shown: screen updates start afresh.
    void restartUpdates();

private:
    // Draws what is recorded into the surface.
    void rasterise();
    void scheduleUpdate();
    void issueUpdate();

    QWidget* m_widget;
    Surface m_surface;
    DrawList m_pending;
    QRect m_dirty; // changed and not yet on the screen, once the screen has scrolled too
    int m_screenScroll = 0; // how far whole-window scrolls moved the pixels since the last frame
    QTimer m_frameTimer;
    QElapsedTimer m_sinceFrame;
    bool m_updateIssued = false; // update() called, paint event not yet there
    std::string m_watched; // drawing of the watched text rasterised since the last frame
};

} // namespace pm
