// The log view as a screen reader meets it: a terminal named "Log" whose text is the visible
// rows as Copy gives them, with the caret at the write cursor and the mouse's selection. The
// layer asks for the text only when a screen reader does. Window thread only.
#pragma once

#include "view/scrolldata.h"

// Gives the view its accessible face. Once, when the view is made; the view's WM_DESTROY takes
// it away with ForgetViewAccess.
void InitViewAccess(PSCROLLDATA psd);
void ForgetViewAccess(PSCROLLDATA psd);
