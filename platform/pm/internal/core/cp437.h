// Code page 437, the system code page: bytes to Unicode and back.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace pm {

// The glyph of a byte as the screen shows it: 0x01-0x1F and 0x7F are the graphic symbols of the
// code page, NUL is a blank.
char16_t Cp437Glyph(unsigned char byte);

// Text for Qt widgets (titles, message boxes): like Cp437Glyph, but tab, line feed and carriage
// return keep their control meaning so that line breaks survive.
QString Cp437ToText(std::string_view bytes);

// Text for a menu item or a button: like Cp437ToText, with the window system's "~" before the
// mnemonic letter turned into Qt's "&" (and a literal "&" kept as one).
QString MnemonicText(std::string_view bytes);

// Text for a control whose contents are edited and read back (an entry field): every byte as
// its glyph, control bytes included, so that TextToCp437 gives back exactly these bytes.
QString Cp437ToGlyphs(std::string_view bytes);

// The code page 437 bytes of a control's text: each character as its byte, a glyph of
// 0x01-0x1F or 0x7F as that byte, and '?' for a character the code page has no byte for.
std::string TextToCp437(const QString& text);

// The place (in characters) of the first character of the text that TextToCp437 would turn
// into '?' for want of a byte, or -1 when every character has one.
qsizetype FirstWithoutCp437Byte(const QString& text);

// The code page 437 byte of a typed character, or -1 when the code page has none. Control
// characters below 0x20 and 0x7F map to themselves.
int UnicodeToCp437(char32_t ch);

} // namespace pm
