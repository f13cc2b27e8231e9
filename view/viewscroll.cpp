// The view's scroll bars and scrolling: ranging the bars, the bars' commands, and following the
// rows that changed.
#include "view/viewops.h"

#include "view/viewgutter.h"

#include <algorithm>

namespace {

// What differs between the two axes; everything else is shared.
struct Axis {
    LONG ScrollData::*plVisible;
    LONG ScrollData::*plMax;
    LONG ScrollData::*plPos;
    LONG ScrollData::*plDelta;
    ULONG idBar;
};

constexpr Axis VERT = { &ScrollData::lVisibleRows, &ScrollData::lVertMax, &ScrollData::lVertPos,
    &ScrollData::lVertDelta, FID_VERTSCROLL };
constexpr Axis HORZ = { &ScrollData::lVisibleCols, &ScrollData::lHorzMax, &ScrollData::lHorzPos,
    &ScrollData::lHorzDelta, FID_HORZSCROLL };

BOOL SetScrollBar(PSCROLLDATA psd, const Axis& axis, LONG lPos, ULONG ulTotal)
{
    // Unsigned on purpose: a position beyond a log that has shrunk leaves the bar as it is.
    if (ULONG(lPos) >= ulTotal)
        return FALSE;
    const LONG lVisible = psd->*axis.plVisible;
    const LONG lMax = std::max<LONG>(LONG(ulTotal) - lVisible, 0);
    psd->*axis.plMax = lMax;
    psd->*axis.plPos = std::min(lPos, lMax);
    const HWND hwndBar = WinWindowFromID(psd->pAppData->hwndFrame, axis.idBar);
    WinSendMsg(hwndBar, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(psd->*axis.plPos)),
        MPFROM2SHORT(0, USHORT(lMax)));
    WinSendMsg(hwndBar, SBM_SETTHUMBSIZE, MPFROM2SHORT(USHORT(lVisible), USHORT(ulTotal)), MPVOID);
    WinEnableWindow(hwndBar, lMax != 0);
    return TRUE;
}

struct Step {
    LONG lStep;
    bool fSendBack; // the new position goes back to the reporting bar
};

Step StepOf(USHORT usCommand, LONG lSlider, LONG lPos, LONG lPage)
{
    switch (usCommand) {
    case SB_LINEUP:
        return { -1, true };
    case SB_LINEDOWN:
        return { 1, true };
    case SB_PAGEUP:
        return { -lPage, true };
    case SB_PAGEDOWN:
        return { lPage, true };
    case SB_SLIDERTRACK:
        return { lSlider - lPos, false };
    case SB_SLIDERPOSITION:
        return { lSlider - lPos, true };
    case SB_ENDSCROLL:
        return { 0, true };
    default:
        return { 0, false };
    }
}

// Steps the axis by the command in mp2, moves the picture with move, and answers the bar.
template <typename Move>
void Scroll(PSCROLLDATA psd, const Axis& axis, MPARAM mp1, MPARAM mp2, LONG lPage, Move move)
{
    LONG& lPos = psd->*axis.plPos;
    const LONG lMax = psd->*axis.plMax;
    Step step = StepOf(SHORT2FROMMP(mp2), LONG(SHORT1FROMMP(mp2)), lPos, lPage);
    step.lStep = std::min(step.lStep, lMax - lPos);
    step.lStep = std::max(step.lStep, -lPos);
    psd->*axis.plDelta = step.lStep;
    if (step.lStep != 0) {
        lPos += step.lStep;
        move(step.lStep);
        WinUpdateWindow(psd->hwndView);
    }
    if (step.fSendBack)
        WinSendMsg(WinWindowFromID(psd->pAppData->hwndFrame, SHORT1FROMMP(mp1)), SBM_SETPOS,
            MPFROMSHORT(USHORT(lPos)), MPVOID);
}

} // namespace

BOOL SetVertScrollBar(PSCROLLDATA psd, LONG lPos, ULONG ulTotal)
{
    return SetScrollBar(psd, VERT, lPos, ulTotal);
}

BOOL SetHorzScrollBar(PSCROLLDATA psd, LONG lPos, ULONG ulTotal)
{
    return SetScrollBar(psd, HORZ, lPos, ulTotal);
}

void ScrollVert(PSCROLLDATA psd, MPARAM mp1, MPARAM mp2)
{
    Scroll(psd, VERT, mp1, mp2, psd->lVisibleRows, [psd](LONG lStep) { ShiftPicture(psd, lStep); });
}

void ShiftPicture(PSCROLLDATA psd, LONG lRows)
{
    // A shift by more than the window's rows uncovers the whole window either way; clamped
    // first, the pixel amount cannot overflow however tall the font.
    const LONG lLimit = std::max<LONG>(psd->lVisibleRows, 0) + 1;
    lRows = std::clamp(lRows, -lLimit, lLimit);
    WinScrollWindow(
        psd->hwndView, 0, lRows * psd->lLineHeight, nullptr, nullptr, 0, nullptr, SW_INVALIDATERGN);
}

void ScrollHorz(PSCROLLDATA psd, MPARAM mp1, MPARAM mp2)
{
    const LONG lPage = std::max<LONG>(psd->lHorzMax / 10, 8);
    Scroll(psd, HORZ, mp1, mp2, lPage, [psd](LONG lStep) {
        // Only a fixed-pitch font puts every column at a fixed place. The gutter stays.
        const RECTL rclText
            = { GutterWidth(psd), 0, LONG(psd->usClientWidth), LONG(psd->usClientHeight) };
        if (psd->fsFontType & FM_TYPE_FIXED)
            WinScrollWindow(psd->hwndView, -lStep * psd->lCharWidth, 0,
                psd->fGutter ? &rclText : nullptr, nullptr, 0, nullptr, SW_INVALIDATERGN);
        else
            WinInvalidateRect(psd->hwndView, nullptr, FALSE);
    });
}

bool PositionShowingRows(const ScrollData* psd, LONG lPos, LONG lFirst, LONG lLast, LONG* plSlider)
{
    const LONG lLineHeight = Divisor(psd->lLineHeight);
    const LONG yLast = RowBaselineAt(psd, lLast, lPos);
    if (yLast < 0) {
        *plSlider = lPos - yLast / lLineHeight + 1;
        return true;
    }
    // A range taller than the window keeps its last row in view rather than its first.
    if (lLast - lFirst + 1 > psd->lVisibleRows)
        return false;
    const LONG yFirst = RowBaselineAt(psd, lFirst, lPos);
    if (yFirst <= LONG(psd->usClientHeight))
        return false;
    *plSlider = lPos - ((yFirst - LONG(psd->usClientHeight)) / lLineHeight + 1);
    return true;
}

LONG SliderPosition(const ScrollData* psd, LONG lPos, LONG lSlider)
{
    // As ScrollVert takes it: 16 bits without sign, the step clamped to the range.
    const LONG lStep
        = std::max(std::min(LONG(USHORT(lSlider)) - lPos, psd->lVertMax - lPos), -lPos);
    return lPos + lStep;
}

void MoveView(PSCROLLDATA psd, LONG lPos)
{
    const LONG lStep = std::clamp(lPos, LONG(0), std::max<LONG>(psd->lVertMax, 0)) - psd->lVertPos;
    psd->lVertDelta = lStep;
    if (lStep != 0) {
        psd->lVertPos += lStep;
        ShiftPicture(psd, lStep);
    }
    WinSendMsg(WinWindowFromID(psd->pAppData->hwndFrame, FID_VERTSCROLL), SBM_SETPOS,
        MPFROMSHORT(USHORT(psd->lVertPos)), MPVOID);
}
