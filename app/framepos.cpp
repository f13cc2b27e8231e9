#include "app/framepos.h"

#include "platform/pm/pmwin.h"
#include "profile/profileextras.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Beyond any desktop; a larger stored number is damage, not a place.
constexpr LONG MAX_COORD = 1000000;

SWP swpNoted = {};
BOOL fNoted = FALSE;

// Reads "x y cx cy" (desktop coordinates, the frame's lower left corner); FALSE for anything
// else, a size that is not positive or numbers out of any desktop's range.
BOOL ParseFramePos(PCSZ pszText, SWP* pswp)
{
    long v[4];
    char chExtra = 0;
    if (!pszText
        || std::sscanf(pszText, "%ld %ld %ld %ld %c", &v[0], &v[1], &v[2], &v[3], &chExtra) != 4)
        return FALSE;
    for (const long n : v)
        if (std::labs(n) > MAX_COORD)
            return FALSE;
    if (v[2] <= 0 || v[3] <= 0)
        return FALSE;
    *pswp = SWP { 0, LONG(v[3]), LONG(v[2]), LONG(v[1]), LONG(v[0]) };
    return TRUE;
}

bool SamePlace(const SWP& a, const SWP& b)
{
    return a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy;
}

} // namespace

BOOL PlaceMainFrame(PAPPDATA pAppData)
{
    SWP swp;
    if (!ParseFramePos(pAppData->pszWindow, &swp))
        return FALSE;
    const RECTL rcl { swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy };
    if (!WinIsRectOnScreen(&rcl))
        return FALSE;
    return WinSetWindowPos(
        pAppData->hwndFrame, 0, swp.x, swp.y, swp.cx, swp.cy, SWP_SIZE | SWP_MOVE);
}

void NoteFramePos(PAPPDATA pAppData)
{
    fNoted = WinQueryWindowPos(pAppData->hwndFrame, &swpNoted);
}

void SaveFramePos(PAPPDATA pAppData)
{
    SWP swp;
    if (!fNoted || !WinQueryWindowPos(pAppData->hwndFrame, &swp) || SamePlace(swp, swpNoted))
        return;
    char szText[64];
    std::snprintf(szText, sizeof szText, "%ld %ld %ld %ld", long(swp.x), long(swp.y), long(swp.cx),
        long(swp.cy));
    SaveProfileString(pAppData, KEY_WINDOW, szText);
}
