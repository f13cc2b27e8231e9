// Code page 437, the system code page: bytes to Unicode and back.
#pragma once

#include <QString>

#include <string_view>

namespace pm {

// The glyph of a byte as the screen shows it: 0x01-0x1F and 0x7F are the graphic symbols of the
// code page, NUL is a blank.
char16_t Cp437Glyph(unsigned char byte);

// Text for Qt widgets (titles, message boxes): like Cp437Glyph, but tab, line feed and carriage
// return keep their control meaning so that line breaks survive.
QString Cp437ToText(std::string_view bytes);

// The code page 437 byte of a typed character, or -1 when the code page has none. Control
// characters below 0x20 and 0x7F map to themselves.
int UnicodeToCp437(char32_t ch);

} // namespace pm
