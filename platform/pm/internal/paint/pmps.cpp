// The table of presentation spaces.
#include "platform/pm/internal/paint/pmps.h"

#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/paint/pmcanvas.h"
#include "platform/pm/internal/paint/pmfont.h"

#include <map>

namespace pm {

namespace {

// Map nodes do not move, so a pointer from PresSpaceOf stays valid while other handles come and
// go, until its own is released.
std::map<HPS, PresSpace>& PresSpaces()
{
    static std::map<HPS, PresSpace> spaces;
    return spaces;
}
// Handles are never reused while the process runs.
HPS g_nextHps = 0x10000001u;

} // namespace

HPS NewPresSpace(const Window& w, const Canvas& canvas)
{
    PresSpace ps;
    ps.hwnd = w.hwnd;
    ps.font = FontOfWindow(w.hwnd);
    ps.foreground = canvas.foreground();
    ps.background = canvas.background();
    const HPS hps = g_nextHps++;
    PresSpaces().emplace(hps, std::move(ps));
    return hps;
}

PresSpace* FindPresSpace(HPS hps)
{
    // The thread is checked before the table is touched. A space whose window has gone gives
    // nullptr here but keeps its entry until it is released.
    if (!OnWindowThread())
        return nullptr;
    PresSpace* ps = PresSpaceOf(hps);
    return ps && Find(ps->hwnd) ? ps : nullptr;
}

PresSpace* PresSpaceOf(HPS hps)
{
    auto it = PresSpaces().find(hps);
    return it == PresSpaces().end() ? nullptr : &it->second;
}

bool ReleasePresSpace(HPS hps)
{
    return PresSpaces().erase(hps) != 0;
}

void ReleasePresSpaces()
{
    PresSpaces().clear();
}

const std::shared_ptr<const GlyphSet>& GlyphsOf(PresSpace& ps, const Canvas& canvas)
{
    const qreal dpr = canvas.devicePixelRatio();
    // Only a missing set or another ratio rebuilds the glyphs. A change of font or foreground is
    // not noticed here, so whoever changes either must also reset glyphs.
    if (!ps.glyphs || !qFuzzyCompare(ps.glyphs->devicePixelRatio(), dpr))
        ps.glyphs = GlyphSet::Get(ps.font, dpr, ps.foreground);
    return ps.glyphs;
}

} // namespace pm
