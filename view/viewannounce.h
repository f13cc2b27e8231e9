// The lines that complete in the log, announced to a listening screen reader as they come; while
// none listens, each step is a flag test. Window thread only.
#pragma once

#include "view/logstore.h"
#include "view/scrolldata.h"

// The content moved up by cRows in the store: the lines not announced yet move with it.
void ViewAccessScrolled(LONG cRows);

// The log was emptied or replaced: what is in it now is not announced.
void ViewAccessReset();

// Announces the lines completed since the last call, as the store holds them now, which is as
// the notices handled so far describe it. Locking: the caller holds the log lock.
void AnnounceLinesLocked(const LogAccess& log, const ScrollData* psd);
