// The terminal view's operations, one per step of its message handling. Internal to the view;
// every one runs on the window thread with the view's ScrollData.
#pragma once

#include "view/logstore.h"
#include "view/scrolldata.h"

#include "platform/pm/pmwin.h"

#include <cstdint>
#include <vector>

// A font may report a zero width or height; every division by them takes 1 instead.
inline LONG Divisor(LONG l)
{
    return l == 0 ? 1 : l;
}

// The baseline of row r: usClientHeight + lDescender - lLineHeight * (r - lVertPos + 1), held
// within 32 bits for rows far outside the window.
LONG RowBaseline(const ScrollData* psd, LONG lRow);
// The same with the view at position lPos instead of lVertPos.
LONG RowBaselineAt(const ScrollData* psd, LONG lRow, LONG lPos);

// Takes the metrics of the view's current font into the ScrollData.
void UpdateFontMetrics(PSCROLLDATA psd);

// Visible rows and columns from the stored client size.
void UpdateVisibleSize(PSCROLLDATA psd);

// Ranges the frame's vertical (horizontal) bar for total rows (columns) at lPos, keeping the
// position within the new maximum. FALSE, and nothing changed, when lPos is not below total.
BOOL SetVertScrollBar(PSCROLLDATA psd, LONG lPos, ULONG ulTotal);
BOOL SetHorzScrollBar(PSCROLLDATA psd, LONG lPos, ULONG ulTotal);

// WM_VSCROLL and WM_HSCROLL: the bar's command moves the view and, for most commands, the
// bar's thumb. Locking: paints what the move uncovers at once, taking the log lock.
void ScrollVert(PSCROLLDATA psd, MPARAM mp1, MPARAM mp2);
void ScrollHorz(PSCROLLDATA psd, MPARAM mp1, MPARAM mp2);

// Moves the picture up by lRows rows (down for a negative count), invalidating what it uncovers.
// Every shift of the view's pixels goes through here: the notices' and the scroll bars'.
void ShiftPicture(PSCROLLDATA psd, LONG lRows);

// Whether a view at position lPos must move so that the rows lFirst ... lLast come into view,
// the last one first, and the slider value that would move it (*plSlider) if so. Changes
// nothing.
bool PositionShowingRows(const ScrollData* psd, LONG lPos, LONG lFirst, LONG lLast, LONG* plSlider);
// The position a view at lPos comes to when the slider value lSlider reaches ScrollVert.
LONG SliderPosition(const ScrollData* psd, LONG lPos, LONG lSlider);
// Moves the view to position lPos (clamped to the range) as a slider moved there does, but
// without painting what it uncovers: that is left invalid.
void MoveView(PSCROLLDATA psd, LONG lPos);

// The text of rows as the store holds them, copied under the log lock and drawn after it, so
// that the reader never waits while the view draws. What is drawn is still what the notices
// taken so far describe: a block the reader appends after the copy comes with notices of its
// own, which shift and redraw the picture in their turn. Window thread.
class RowCopy {
public:
    // Adds the rows lFirst ... lLast that lie in the window and in the log, from column
    // lHorzPos on, to those taken. Locking: the caller holds the log lock.
    void take(const LogAccess& log, const ScrollData* psd, LONG lFirst, LONG lLast);
    // Erases the rows taken and draws them. Locking: none.
    void redraw(PSCROLLDATA psd) const;
    // Draws the rows taken into hps, over what is there. Locking: none.
    void draw(PSCROLLDATA psd, HPS hps) const;
    // Forgets the rows taken, keeping the room they took.
    void clear();

private:
    struct Row {
        LONG lRow;
        ULONG ulOffset; // into m_text
        ULONG cch;
        int64_t llTime; // the row's time stamp, -1 for none or without a gutter
    };
    std::vector<Row> m_rows;
    std::vector<CHAR> m_text;
};

// Erases and draws the rows lFirst ... lLast that lie in the window, as the store holds them.
// Locking: the caller holds the log lock.
void RedrawRows(const LogAccess& log, PSCROLLDATA psd, LONG lFirst, LONG lLast);
// Invalidates the rows lFirst ... lLast that lie in the window. Locking: none.
void InvalidateRows(PSCROLLDATA psd, LONG lFirst, LONG lLast);

// UM_SCROLLUP and UM_DRAWLINES, with the notices that wait behind them: shifts the picture up as
// far as the content moved and shows the rows that changed.
// Locking: takes the log lock to take the notices and copy the changed rows, and draws them
// after it.
void FollowNotices(PSCROLLDATA psd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The same for the notices that wait, when there are any, however many: the changed rows are
// added to *pRows, for the caller to draw once it has given the lock back. Returns how many rows
// the content moved up. Locking: the caller holds the log lock.
LONG FollowWaitingNoticesLocked(const LogAccess& log, PSCROLLDATA psd, RowCopy* pRows);
