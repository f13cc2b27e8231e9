// Presentation spaces inside the layer: what a presentation space handle stands for. Internal to
// platform/pm; window thread only.
#pragma once

#include "platform/pm/internal/paint/pmglyphs.h"

#include "platform/os2def.h"

#include <QFont>
#include <QRegion>

#include <memory>

namespace pm {

class Canvas;
struct Window;

struct PresSpace {
    HWND hwnd = 0;
    bool fromBeginPaint = false; // WinEndPaint releases it
    bool clipped = false; // drawing only inside clip
    QRegion clip; // widget coordinates
    QFont font;
    QRgb foreground = 0;
    QRgb background = 0;
    std::shared_ptr<const GlyphSet> glyphs; // font in foreground, made on first use
    POINTL current { 0, 0 };
};

// A new presentation space for w, which draws into canvas with the window's font and the
// canvas's default colours.
HPS NewPresSpace(const Window& w, const Canvas& canvas);

// The presentation space of hps whose window still exists, or nullptr.
PresSpace* FindPresSpace(HPS hps);
// The presentation space of hps, whether or not its window still exists, or nullptr.
PresSpace* PresSpaceOf(HPS hps);
// Forgets hps; false when it was none.
bool ReleasePresSpace(HPS hps);
// Forgets every presentation space (WinTerminate).
void ReleasePresSpaces();

// The glyphs of the presentation space's font and colour at its window's device pixel ratio.
const std::shared_ptr<const GlyphSet>& GlyphsOf(PresSpace& ps, const Canvas& canvas);

} // namespace pm
