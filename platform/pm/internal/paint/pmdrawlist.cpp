// Recorded drawing and its rasterisation.
#include "platform/pm/internal/paint/pmdrawlist.h"

#include "platform/pm/internal/paint/pmsurface.h"

#include <algorithm>

namespace pm {

namespace {

// Whether inner lies inside outer; inline, since a fill asks it of every recorded op.
bool Contains(const QRect& outer, const QRect& inner)
{
    return inner.left() >= outer.left() && inner.right() <= outer.right()
        && inner.top() >= outer.top() && inner.bottom() <= outer.bottom();
}

} // namespace

// A clip of one rectangle is folded into bounds and op.clipped stays false, which keeps the cheap
// paths in fill and scroll open; only a clip of several rectangles is stored as a region.
void DrawList::add(Op op, const QRegion* clip, const QRect& window)
{
    op.bounds &= window;
    if (clip) {
        op.bounds &= clip->boundingRect();
        if (clip->rectCount() > 1) {
            op.clip = *clip & op.bounds;
            op.clipped = true;
        }
    }
    // An op that could change no pixel is not recorded; fill recognises this by the unchanged
    // size.
    if (op.bounds.isEmpty() || (op.clipped && op.clip.isEmpty()))
        return;
    m_ops.push_back(std::move(op));
}

void DrawList::fill(const QRect& r, const QRegion* clip, QRgb colour, const QRect& window)
{
    Op op;
    op.bounds = r;
    op.colour = colour;
    const size_t before = m_ops.size();
    add(std::move(op), clip, window);
    // Without a new op, back() would be an earlier one, or nothing at all in an empty list.
    if (m_ops.size() == before)
        return;
    const Op& filled = m_ops.back();
    const auto covered = [&](const Op& earlier) {
        if (!Contains(filled.bounds, earlier.bounds))
            return false;
        if (!filled.clipped)
            return true;
        const QRegion area = earlier.clipped ? earlier.clip : QRegion(earlier.bounds);
        // Being inside the bounding rectangle is not enough when the fill's clip has gaps: an
        // earlier op that shows through one must stay.
        return (area - filled.clip).isEmpty();
    };
    // The range stops before the last op, since the new fill covers itself and would be dropped
    // too.
    m_ops.erase(std::remove_if(m_ops.begin(), m_ops.end() - 1, covered), m_ops.end() - 1);
}

QRect DrawList::text(QPoint topLeft, std::string_view bytes, std::shared_ptr<const GlyphSet> glyphs,
    const QRegion* clip, const QRect& window)
{
    int width = 0;
    // The cast keeps bytes from 128 up from becoming negative indexes where char is signed.
    for (char c : bytes)
        width += glyphs->advance(static_cast<unsigned char>(c));
    const QRect cells(topLeft, QSize(width, glyphs->cell().lineHeight));
    Op op;
    op.bounds = cells;
    op.topLeft = topLeft;
    op.bytes.assign(bytes);
    op.glyphs = std::move(glyphs);
    add(std::move(op), clip, window);
    return cells;
}

void DrawList::scroll(QPoint delta, const QRect& window)
{
    for (Op& op : m_ops) {
        const QRect moved = op.bounds.translated(delta);
        // The text origin moves even when bounds is cut, so the remaining glyphs keep their
        // places. Bounds never grows back: what an edge has cut off stays undrawn if a later
        // scroll returns it.
        op.topLeft += delta;
        if (Contains(window, moved) && !op.clipped) {
            op.bounds = moved;
            continue;
        }
        op.bounds = moved & window;
        if (op.clipped)
            op.clip = op.clip.translated(delta) & window;
    }
    std::erase_if(m_ops, [](const Op& op) { return op.bounds.isEmpty(); });
}

std::string_view DrawList::textContaining(std::string_view text) const
{
    // Newest first. The view points into the op's own string, so it must be used before the list
    // changes.
    for (auto it = m_ops.rbegin(); it != m_ops.rend(); ++it) {
        const std::string_view bytes(it->bytes);
        if (const size_t at = bytes.find(text); at != std::string_view::npos)
            return bytes.substr(at);
    }
    return {};
}

void DrawList::rasterise(Surface& surface)
{
    if (m_ops.empty())
        return;
    Surface::Drawing drawing(surface);
    for (const Op& op : m_ops) {
        if (op.clipped) {
            for (const QRect& r : op.clip)
                drawInto(drawing, op, r & op.bounds);
        } else {
            drawInto(drawing, op, op.bounds);
        }
    }
    m_ops.clear();
}

void DrawList::drawInto(Surface::Drawing& drawing, const Op& op, const QRect& clip)
{
    if (clip.isEmpty())
        return;
    // An op without glyphs is a fill.
    if (!op.glyphs) {
        drawing.fill(clip, op.colour);
        return;
    }
    QPoint at = op.topLeft;
    for (char c : op.bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const int advance = op.glyphs->advance(byte);
        // With clip x from 20 to 29, origin 0 and advances of 8, the cells at 0 and 8 are skipped,
        // those at 16 and 24 are drawn, and 32 ends the loop.
        if (at.x() > clip.right())
            break;
        // Each glyph only inside its own cell: at a fractional ratio its source is a device
        // pixel larger than some cells.
        if (at.x() + advance > clip.left())
            drawing.blend(at, op.glyphs->atlas(), op.glyphs->source(byte),
                clip & QRect(at.x(), clip.top(), advance, clip.height()));
        at.rx() += advance;
    }
}

} // namespace pm
