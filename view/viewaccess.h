// The log view as a screen reader meets it: a terminal named "Log" whose text is the visible
// rows as Copy gives them, with the caret at the write cursor, and the lines that complete
// announced as they come. While no screen reader listens, each step is a flag test. Window
// thread only.
#pragma once

#include "view/logstore.h"
#include "view/scrolldata.h"

// Gives the view its accessible face. Once, when the view is made; the view's WM_DESTROY takes
// it away with ForgetViewAccess.
void InitViewAccess(PSCROLLDATA psd);
void ForgetViewAccess(PSCROLLDATA psd);

// The content moved up by cRows in the store: the lines not announced yet move with it.
void ViewAccessScrolled(LONG cRows);

// The log was emptied or replaced: what is in it now is not announced.
void ViewAccessReset();

// Announces the lines completed since the last call, as the store holds them now, which is as
// the notices handled so far describe it. Locking: the caller holds the log lock.
void AnnounceLinesLocked(const LogAccess& log, const ScrollData* psd);
