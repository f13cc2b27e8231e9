// Fonts: the window system's "points.face" names mapped onto installed Qt fonts. Internal to
// platform/pm.
#pragma once

#include "platform/os2def.h"

#include <QFont>

#include <string_view>

namespace pm {

// The terminal font, "10.System Monospaced": DejaVu Sans Mono 10 pt.
QFont DefaultTerminalFont();

// The font of dialogs and their controls when no PP_FONTNAMESIZE says otherwise: DejaVu Sans
// 10 pt, pinned like the terminal font. Dialog units are measured on the dialog's font.
QFont DefaultDialogFont();

// The font a PP_FONTNAMESIZE value names ("10.System Monospaced", "12.Helvetica Bold"; a
// terminating 0 and what follows it are ignored). A value that cannot be parsed or names no
// installed face gives the default terminal font.
QFont FontFromNameSize(std::string_view nameSize);

// Forgets the fonts named so far (before the application object goes).
void ForgetResolvedFonts();

// The font of a window's text: its PP_FONTNAMESIZE, own or inherited, else the terminal font.
QFont FontOfWindow(HWND hwnd);

} // namespace pm
