// The lines that complete in the log, announced to a listening screen reader as they come; while
// none listens, each step is a flag test. Window thread only.
#pragma once

#include "view/logstore.h"
#include "view/scrolldata.h"

#include "platform/os2def.h"

#include <string>

// The content moved up by cRows in the store: the lines not announced yet move with it.
void ViewAccessScrolled(LONG cRows);

// The log was emptied or replaced: what is in it now is not announced.
void ViewAccessReset();

// Lines have completed since the last announcement, as the store holds it now, which is as the
// notices handled so far describe it: they are announced after the frame. A flag test and a
// comparison. Locking: the caller holds the log lock.
void AnnounceLinesLocked(const LogAccess& log, const ScrollData* psd);

// The view's PFNACCESSARRIVED: the lines completed since the last announcement, a window's worth
// of the newest at most. Locking: takes the log lock.
BOOL ArrivedLines(HWND hwnd, std::string* pstrText);
