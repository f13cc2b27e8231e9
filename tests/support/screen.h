// What the X server's screen shows in a terminal view's cells, compared glyph by glyph with the
// view's own glyphs. Window thread, with the window system on a real X server.
#pragma once

#include "platform/os2def.h"

#include <string>

namespace testsupport {

// Whether log row ulRow is visible in the view and its first cells show text.
bool ScreenShowsRow(HWND hwndView, ULONG ulRow, const std::string& text);

} // namespace testsupport
