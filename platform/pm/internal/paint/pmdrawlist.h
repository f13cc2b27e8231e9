// Drawing that has been asked for but not yet rasterised. Fills and text are recorded, moved
// along with later scrolls, dropped when they scroll out of the window or a later fill covers
// them, and rasterised into the window's surface only when the screen is next updated.
// Internal to platform/pm.
#pragma once

#include "platform/pm/internal/paint/pmglyphs.h"
#include "platform/pm/internal/paint/pmsurface.h"

#include <QRect>
#include <QRegion>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

class DrawList {
public:
    // Fills r, cut to clip when clip is not nullptr and to window, with colour. Earlier drawing
    // that lies wholly inside the filled area is dropped.
    void fill(const QRect& r, const QRegion* clip, QRgb colour, const QRect& window);

    // Draws bytes in glyphs, the cell of the first byte with its top-left corner at topLeft, each
    // next one advanced by its glyph's advance; cut to clip when clip is not nullptr and to
    // window. Returns the cells' bounding rectangle before the cutting.
    QRect text(QPoint topLeft, std::string_view bytes, std::shared_ptr<const GlyphSet> glyphs,
        const QRegion* clip, const QRect& window);

    // Moves everything recorded by delta; what leaves window is dropped.
    void scroll(QPoint delta, const QRect& window);

    // Draws everything recorded into surface, in order, and forgets it.
    void rasterise(Surface& surface);

    // The bytes of the last recorded text that contains text, from there to its end; empty when
    // none does.
    std::string_view textContaining(std::string_view text) const;

    bool empty() const { return m_ops.empty(); }
    size_t size() const { return m_ops.size(); }

private:
    struct Op {
        QRect bounds; // everything the op may change
        bool clipped = false; // cut to clip, not just to bounds
        QRegion clip; // the exact clip, inside bounds
        QRgb colour = 0; // of a fill
        std::shared_ptr<const GlyphSet> glyphs; // of text
        QPoint topLeft;
        std::string bytes;
    };
    void add(Op op, const QRegion* clip, const QRect& window);
    // Draws op, cut to clip, into the surface's pixels.
    static void drawInto(Surface::Drawing& drawing, const Op& op, const QRect& clip);

    std::vector<Op> m_ops;
};

} // namespace pm
