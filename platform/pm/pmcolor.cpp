// GpiSetColor: the text colour of a presentation space, between the window's two colours.
#include "platform/pm/pmcolor.h"

#include "platform/pm/internal/paint/pmcanvas.h"
#include "platform/pm/internal/paint/pmclient.h"
#include "platform/pm/internal/paint/pmps.h"
#include "platform/pm/pmpaint.h"

using namespace pm;

BOOL GpiSetColor(HPS hps, LONG lColor)
{
    PresSpace* ps = FindPresSpace(hps);
    Canvas* canvas = ps ? CanvasOf(ps->hwnd) : nullptr;
    if (!canvas)
        return FALSE;
    QRgb colour;
    switch (lColor) {
    case CLR_BACKGROUND:
        colour = canvas->background();
        break;
    case CLR_NEUTRAL:
    case CLR_DEFAULT:
        colour = canvas->foreground();
        break;
    default:
        return FALSE;
    }
    if (colour != ps->foreground) {
        ps->foreground = colour;
        ps->glyphs.reset(); // the glyph set is made in the text colour
    }
    return TRUE;
}
