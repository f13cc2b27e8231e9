// The terminal view's operations, one per step of its message handling. Internal to the view;
// every one runs on the window thread with the view's ScrollData.
#pragma once

#include "view/scrolldata.h"

#include "platform/pm/pmwin.h"

// A font may report a zero width or height; every division by them takes 1 instead.
inline LONG Divisor(LONG l)
{
    return l == 0 ? 1 : l;
}

// The baseline of row r: usClientHeight + lDescender - lLineHeight * (r - lVertPos + 1).
LONG RowBaseline(const ScrollData* psd, LONG lRow);

// Takes the metrics of the view's current font into the ScrollData.
void UpdateFontMetrics(PSCROLLDATA psd);

// Visible rows and columns from the stored client size.
void UpdateVisibleSize(PSCROLLDATA psd);

// Ranges the frame's vertical (horizontal) bar for total rows (columns) at lPos, keeping the
// position within the new maximum. FALSE, and nothing changed, when lPos is not below total.
BOOL SetVertScrollBar(PSCROLLDATA psd, LONG lPos, ULONG ulTotal);
BOOL SetHorzScrollBar(PSCROLLDATA psd, LONG lPos, ULONG ulTotal);

// WM_VSCROLL and WM_HSCROLL: the bar's command moves the view and, for most commands, the
// bar's thumb.
void ScrollVert(PSCROLLDATA psd, MPARAM mp1, MPARAM mp2);
void ScrollHorz(PSCROLLDATA psd, MPARAM mp1, MPARAM mp2);

// Scrolls so that the rows lFirst ... lLast come into view, the last one first.
void BringRowsIntoView(PSCROLLDATA psd, LONG lFirst, LONG lLast);

// WM_PAINT: erases and redraws the rows the update rectangle meets.
void PaintView(PSCROLLDATA psd);

// Draws the text of rows lFirst ... lLast that lie in the log, from column lHorzPos on.
void DrawRows(PSCROLLDATA psd, HPS hps, LONG lFirst, LONG lLast);

// UM_DRAWLINES: brings the changed rows into view and draws them afresh.
void ShowRows(PSCROLLDATA psd, MPARAM mp1, MPARAM mp2);
