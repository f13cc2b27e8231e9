// Moves of the terminal view that the user asks for beyond the scroll bars: to the oldest and to
// the newest text, and emptying the log. Window thread only.
#pragma once

#include "view/scrolldata.h"

// Scrolls the view to position lPos (clamped) as the scroll bar's slider does, painting what it
// uncovers at once.
void ScrollViewTo(PSCROLLDATA psd, LONG lPos);

// Scrolls the view to the first row of the log.
void ShowOldestText(PSCROLLDATA psd);

// Scrolls the view so that the row being written is its bottom row (or the top of the log, when
// that row is on the first page), from where it follows new text as always.
void ShowNewestText(PSCROLLDATA psd);

// Empties the log and the view as a form feed at the top would: every row empty, the cursor at
// the start of row 0, the view at the top, no selection. The link is not touched.
void ClearLogAndView(PSCROLLDATA psd);
