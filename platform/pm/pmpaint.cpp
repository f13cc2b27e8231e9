// The paint calls: WinBeginPaint .. WinReleasePS, WinInvalidateRect, WinUpdateWindow,
// WinScrollWindow, WinFillRect, GpiErase.
#include "platform/pm/internal/core/pmrect.h"
#include "platform/pm/internal/paint/pmcanvas.h"
#include "platform/pm/internal/paint/pmclient.h"
#include "platform/pm/internal/paint/pmpaintstate.h"
#include "platform/pm/internal/paint/pmps.h"

namespace pm {

namespace {

int HeightOf(const Window& w)
{
    return w.widget ? w.widget->height() : 0;
}

} // namespace

} // namespace pm

using namespace pm;

HPS WinGetPS(HWND hwnd)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    Canvas* canvas = w ? CanvasOf(hwnd) : nullptr;
    return canvas ? NewPresSpace(*w, *canvas) : 0;
}

BOOL WinReleasePS(HPS hps)
{
    return OnWindowThread() && ReleasePresSpace(hps) ? TRUE : FALSE;
}

// Turns the window's invalid region into the clip of the presentation space and then empties it,
// so drawing is held to what needed painting and anything invalidated from now on counts towards
// the next WM_PAINT.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    Canvas* canvas = w ? CanvasOf(hwnd) : nullptr;
    if (!canvas)
        return 0;
    // The caller's space is used only if it belongs to this window. Otherwise a new one is made
    // and marked, which tells WinEndPaint to release it.
    PresSpace* ps = hps ? FindPresSpace(hps) : nullptr;
    if (!ps || ps->hwnd != hwnd) {
        hps = NewPresSpace(*w, *canvas);
        ps = PresSpaceOf(hps);
        ps->fromBeginPaint = true;
    }
    // The clip must be taken before SetInvalid below empties the region. The flag is separate
    // because an empty clip is not the same as no clip.
    ps->clipped = true;
    ps->clip = w->invalid & canvas->rect();
    if (prclPaint)
        *prclPaint = PmBoundingRect(ps->clip, HeightOf(*w));
    SetInvalid(*w, QRegion());
    return hps;
}

BOOL WinEndPaint(HPS hps)
{
    if (!OnWindowThread())
        return FALSE;
    PresSpace* ps = PresSpaceOf(hps);
    if (!ps)
        return FALSE;
    // A space the caller brought along outlives the painting and only loses its clip.
    if (ps->fromBeginPaint) {
        ReleasePresSpace(hps);
    } else {
        ps->clipped = false;
        ps->clip = QRegion();
    }
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || !w->widget)
        return FALSE;
    const QRect whole = w->widget->rect();
    Invalidate(*w, prcl ? QtRect(*prcl, whole.height()) & whole : whole);
    // Children are invalidated whole, with their own children, even when prcl covers just a part
    // of this window.
    if (fIncludeChildren)
        for (HWND child : ChildrenOf(hwnd))
            WinInvalidateRect(child, nullptr, TRUE);
    return TRUE;
}

// The rectangle is written even when nothing is invalid; the return value tells the two cases
// apart.
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w)
        return FALSE;
    if (prcl)
        *prcl = PmBoundingRect(w->invalid, w->widget ? w->widget->height() : 0);
    return w->invalid.isEmpty() ? FALSE : TRUE;
}

BOOL WinUpdateWindow(HWND hwnd)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w)
        return FALSE;
    // The message is sent, not posted, so the window has painted before its children get their
    // turn. The children are visited even if this window had nothing to paint.
    if (!w->invalid.isEmpty())
        WinSendMsg(hwnd, WM_PAINT, 0, 0);
    for (HWND child : ChildrenOf(hwnd))
        WinUpdateWindow(child);
    return TRUE;
}

// Moves pixels inside the part common to the canvas, prclScroll and prclClip, and returns the
// shape of the region this uncovers. An update region handle is not supported: any value but 0
// gives RGN_ERROR.
LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, const RECTL* prclScroll, const RECTL* prclClip,
    HRGN hrgnUpdate, PRECTL prclUpdate, ULONG fs)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    Canvas* canvas = w ? CanvasOf(hwnd) : nullptr;
    if (!canvas || hrgnUpdate != 0)
        return RGN_ERROR;
    const int height = HeightOf(*w);
    QRect area = prclScroll ? QtRect(*prclScroll, height) & canvas->rect() : canvas->rect();
    if (prclClip)
        area &= QtRect(*prclClip, height);
    const QPoint delta = QtOffset(dx, dy);
    bool exact = true;
    const QRegion uncovered = canvas->scroll(area, delta, &exact);
    // Whatever was waiting to be painted moved with the pixels.
    QRegion invalid;
    // Moved 10 rows up, invalid rows 20 to 29 of the area become 10 to 19, while rows 0 to 9 leave
    // it and are dropped. If only a part of the canvas scrolls, invalid pixels outside that part
    // stay where they are.
    if (area == canvas->rect())
        invalid = w->invalid.translated(delta) & area;
    else
        invalid = (w->invalid - area) | ((w->invalid & area).translated(delta) & area);
    // If the canvas could not move the pixels exactly, the whole area is repainted instead of the
    // uncovered part. Without the flag nothing is added, and the caller has to paint what
    // prclUpdate reports.
    if (fs & SW_INVALIDATERGN)
        invalid |= exact ? uncovered : QRegion(area);
    SetInvalid(*w, std::move(invalid));
    if (prclUpdate)
        *prclUpdate = PmBoundingRect(uncovered, height);
    if (uncovered.isEmpty())
        return RGN_NULL;
    return uncovered.rectCount() == 1 ? RGN_RECT : RGN_COMPLEX;
}

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor)
{
    PresSpace* ps = FindPresSpace(hps);
    Canvas* canvas = ps ? CanvasOf(ps->hwnd) : nullptr;
    if (!canvas || !prcl)
        return FALSE;
    QRgb colour;
    // Only these colour indexes are known; with any other the call fails and draws nothing.
    switch (lColor) {
    case CLR_BACKGROUND:
        colour = ps->background;
        break;
    case CLR_NEUTRAL:
    case CLR_DEFAULT:
        colour = canvas->foreground(); // not the text colour GpiSetColor may have changed
        break;
    default:
        return FALSE;
    }
    const QRect r = QtRect(*prcl, canvas->rect().height());
    canvas->fill(r, ps->clipped ? &ps->clip : nullptr, colour);
    return TRUE;
}

BOOL GpiErase(HPS hps)
{
    PresSpace* ps = FindPresSpace(hps);
    Canvas* canvas = ps ? CanvasOf(ps->hwnd) : nullptr;
    if (!canvas)
        return FALSE;
    // Fills the whole canvas and leaves it to the clip, if one is set, to narrow that down.
    canvas->fill(canvas->rect(), ps->clipped ? &ps->clip : nullptr, ps->background);
    return TRUE;
}
