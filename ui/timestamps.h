// "Show Time Stamps": the view's gutter with each row's time, kept in the profile's "TimeStamps"
// key. Window thread only.
#pragma once

#include "base/appdata.h"

// Shows or hides the gutter and keeps the choice in fTimeStamps and the profile. The frame grows
// (shrinks) by the gutter's width, within the screen, so that the log keeps the columns it shows.
void ShowTimeStamps(PAPPDATA pAppData, BOOL fShow);
