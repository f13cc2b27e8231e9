// The glyph cache: the 256 cells of code page 437 of one font in one colour, rendered once and
// then copied into place, so that text costs no text layout per call. Internal to platform/pm.
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>

#include <array>
#include <memory>

namespace pm {

// A font's metrics in whole logical pixels, as the window system reports them.
struct FontCell {
    int charWidth; // average character width; the cell width of a fixed-pitch font
    int lineHeight; // ascent + descent
    int ascent;
    int descent;
    int maxAdvance;
    bool fixedPitch;
};

// The metrics of font on the screen.
FontCell CellOf(const QFont& font);

class GlyphSet {
public:
    // The glyphs of font in colour at the device pixel ratio dpr, from the cache. Window thread.
    static std::shared_ptr<const GlyphSet> Get(const QFont& font, qreal dpr, QRgb colour);

    GlyphSet(const QFont& font, qreal dpr, QRgb colour);

    const FontCell& cell() const { return m_cell; }
    qreal devicePixelRatio() const { return m_dpr; }
    // How far the byte advances the pen: the cell width for a fixed-pitch font.
    int advance(unsigned char byte) const { return m_advance[byte]; }
    // The glyph's cell as an image at the device pixel ratio, for comparisons.
    QImage cellImage(unsigned char byte) const;
    // Every cell, premultiplied, at the device pixel ratio, and where byte's cell lies in it
    // (device pixels).
    const QImage& atlas() const { return m_atlas; }
    QRect source(unsigned char byte) const;

private:
    FontCell m_cell;
    qreal m_dpr;
    int m_slotWidth; // logical width of a slot of the atlas
    QSize m_slotDevice; // a slot in device pixels
    std::array<int, 256> m_advance {};
    QImage m_atlas; // 16 x 16 slots, premultiplied, at m_dpr
};

// Forgets every cached glyph set (before the application object goes).
void ClearGlyphCache();

} // namespace pm
