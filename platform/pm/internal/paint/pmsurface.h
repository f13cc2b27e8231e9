// A window's current pixels: an image at the screen's device pixel ratio whose rows form a ring,
// so that a vertical scroll of the whole window moves no pixels at all. Internal to platform/pm.
#pragma once

#include "platform/os2def.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>

namespace pm {

// All coordinates are the window's logical pixels, Qt's way up (origin top-left).
class Surface {
public:
    QSize size() const { return m_size; }
    qreal devicePixelRatio() const { return m_dpr; }

    // Gives the surface a new size and device pixel ratio. The pixels that stay valid keep the
    // corner that cvr (CVR_ALIGNLEFT/RIGHT, CVR_ALIGNTOP/BOTTOM; bottom-left by default) names,
    // unless it has CVR_REDRAW or the ratio changed; the rest is filled with background.
    // Returns the part that did not keep its pixels; *pOffset (when given) is how far the kept
    // pixels moved.
    QRegion resize(QSize size, qreal dpr, ULONG cvr, QRgb background, QPoint* pOffset = nullptr);

    // Moves the pixels inside area by delta; what the move uncovers holds stale pixels until
    // the caller fills it. A move of the whole window by whole rows only turns the ring. Returns
    // false when the move could not be exact (a fractional device pixel ratio), in which case
    // the caller must repaint area.
    bool scroll(const QRect& area, QPoint delta);

    // Draws into the pixels, in device pixels whatever the ratio: both edges of a logical
    // rectangle round to the device pixel on their own, so that cells tile exactly. While one
    // lives, nothing else may touch the surface.
    class Drawing {
    public:
        explicit Drawing(Surface& surface);
        // Fills r (logical) with colour.
        void fill(const QRect& r, QRgb colour);
        // Blends the part src (device pixels) of a premultiplied image onto the pixels, its
        // top-left corner at the device pixel of the logical point at, only inside clip
        // (logical).
        void blend(QPoint at, const QImage& image, const QRect& src, const QRect& clip);

    private:
        // Runs draw(part, shift) for each piece of target (device rows of the window) that
        // lies in one piece of the ring, shift being how far its image rows lie below it.
        template <typename Draw> void inRing(const QRect& target, Draw draw);

        Surface& m_surface;
        QPainter m_painter;
    };

    // Draws the part region of the picture onto p (a painter on the window's widget) at the same
    // place.
    void present(QPainter& p, const QRegion& region) const;

    // The picture as one image in window order, at the device pixel ratio.
    QImage snapshot() const;

private:
    // A band of logical rows [top, bottom) that lies in one piece of the image, starting at
    // image row first.
    struct Band {
        int top;
        int bottom;
        int first;
    };
    int bandCount() const { return m_top == 0 ? 1 : 2; }
    Band band(int i) const;
    // Physical rows of the image for logical rows, allowing for a fractional ratio.
    int physical(int logical) const;
    // The device pixel where a logical coordinate starts, and the device pixels of a logical
    // rectangle (cut to the window): the same at every edge, whatever the ratio.
    int device(int logical) const;
    QRect deviceRect(const QRect& r) const;
    void rotate(int rows);
    // The pixels of device row y of the picture.
    QRgb* row(int y);

    QImage m_image;
    QSize m_size;
    qreal m_dpr = 1;
    int m_top = 0; // image row that shows logical row 0
};

} // namespace pm
