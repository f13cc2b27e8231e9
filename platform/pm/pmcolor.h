// The text colour of a presentation space: the window's default text colour, or its background
// colour for text drawn inverted over a fill in the text colour. Window thread only.
#pragma once

#include "platform/os2def.h"

// Text drawn later on hps takes the colour lColor: CLR_NEUTRAL or CLR_DEFAULT for the window's
// text colour, CLR_BACKGROUND for its background colour. Fills by WinFillRect are not changed.
// FALSE for another colour or a bad hps; nothing changes then.
BOOL GpiSetColor(HPS hps, LONG lColor);
