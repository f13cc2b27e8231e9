// Code page 437 both ways.
#include "platform/pm/internal/core/cp437.h"

#include <gtest/gtest.h>

using namespace pm;

namespace {

// Checks the conversions between code page 437 bytes and Unicode in both directions, first for
// single characters and then for whole strings, where a control byte can stay a line break or turn
// into its glyph.
TEST(Cp437, EveryByteHasItsOwnGlyphAndTypedCharactersFindTheirByte)
{
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == 0x7F)
            continue;
        // The round trip also proves the glyphs distinct: had two bytes shared one, at least one
        // of them would come back as the other.
        EXPECT_EQ(UnicodeToCp437(Cp437Glyph(static_cast<unsigned char>(b))), b) << "byte " << b;
    }
    struct Case {
        unsigned char byte;
        char16_t glyph;
    };
    for (Case c : { Case { 0x01, u'☺' }, Case { 0x0A, u'◙' }, Case { 0x7F, u'⌂' },
             Case { 0x81, u'ü' }, Case { 0xA8, u'¿' }, Case { 0xE1, u'ß' }, Case { 0xDB, u'█' } })
        EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int(c.byte);
    EXPECT_EQ(UnicodeToCp437(U'€'), -1);
    EXPECT_EQ(UnicodeToCp437(U'\U0001F682'), -1);
    EXPECT_EQ(UnicodeToCp437(U'\r'), 0x0D);
}

TEST(Cp437, TextForWidgetsKeepsLineBreaks)
{
    EXPECT_EQ(Cp437ToText("Problem\nrc \x81\x01"), QStringLiteral(u"Problem\nrc ü☺"));
}

TEST(Cp437, ControlTextReadsBackAsTheBytesItWasSetFrom)
{
    EXPECT_EQ(Cp437ToGlyphs("\x01\x0D\x7F\x81"), QStringLiteral(u"☺♪⌂ü"));
    EXPECT_EQ(TextToCp437(QStringLiteral(u"☺♪⌂ü\r")), "\x01\x0D\x7F\x81\r");
    // The last character takes two UTF-16 units in the QString but must give one question mark,
    // hence three in all.
    const QString unmapped = QStringLiteral(u"€") + QChar(0) + QString::fromUcs4(U"\U0001F682");
    EXPECT_EQ(TextToCp437(unmapped), "???") << "NUL would end the string early";
    EXPECT_EQ(MnemonicText("~Settings & more"), QStringLiteral("&Settings && more"));
}

} // namespace
