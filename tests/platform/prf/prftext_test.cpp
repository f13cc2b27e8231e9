// The profile's text form on its own: a file that is read and written back without a change
// comes out byte for byte as it went in, whatever it holds.
#include "platform/prf/internal/prftext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7F) {
            out += ch;
        } else {
            static constexpr char DIGITS[] = "0123456789ABCDEF";
            out += "\\x";
            out += DIGITS[byte >> 4];
            out += DIGITS[byte & 0x0F];
        }
    }
    return out;
}

TEST(ProfileText, AFileReadAndWrittenBackIsUnchanged)
{
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        { "empty", "" },
        { "only the byte-order mark", "\xEF\xBB\xBF" },
        { "no final line end", "[Pelmar]\nDevice = \"COM1\"" },
        { "CR LF, the last line cut after its CR", "[A]\r\nK = 1\r\n# end\r" },
        { "lone CRs", "\r\r[A]\rK = 1\r" },
        { "mixed line ends", "[A]\nK = 1\r\nL = 2\n\r\r\n" },
        { "blank lines only", "\n\n\r\n" },
        { "NUL bytes", std::string("[A]\0\nK = \"\0\"\n\0", 15) },
        { "invalid escapes", "[A]\nK = \"\\x4\\q\\x00\\\"\nL = \"\\\n" },
        { "junk and names", "\x01\xFF junk\n[ \"a]b\" ]\n\"k=\" = hex 0\n[x] y\n" },
        { "a huge line", "[A]\nK = " + std::string(1 << 20, 'x') + " ; c" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            Escaped(prf::FormatProfileText(prf::ParseProfileText(row.text))), Escaped(row.text));
    }
}

} // namespace
