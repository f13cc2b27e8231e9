// The profile's text form: a file read into lines, looked up and changed in place, and written
// back so that every line nobody changed comes out exactly as it went in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prf {

// A stored value: a string (its text without the terminating NUL) or a byte block.
struct Value {
    bool fString = false;
    std::string bytes;

    bool operator==(const Value&) const = default;
};

enum class LineKind {
    Other, // blank, comment or not understood: kept as it is
    Section, // [application]
    Entry, // key = value, inside an application
};

struct Line {
    LineKind kind = LineKind::Other;
    std::string strRaw; // the text as read, without the line feed
    bool fVerbatim = true; // strRaw is still the line's text
    std::string strApp; // Section: its name; Entry: the application it belongs to
    std::string strKey;
    Value value;
};

struct ProfileText {
    std::vector<Line> lines;
};

// Splits the text into lines and recognises applications and entries. Never fails: whatever
// it cannot read becomes an Other line.
ProfileText ParseProfileText(std::string_view text);

// The file's text: verbatim lines as read, changed and new lines in the standard form, each
// ended by a line feed.
std::string FormatProfileText(const ProfileText& profile);

// The first entry of the key in the application, or nullptr.
const Value* FindProfileValue(
    const ProfileText& profile, std::string_view app, std::string_view key);

// Sets the first entry of the key (or adds one at the end of the application, which is added
// at the end of the file when missing); a null value removes every entry of the key. Returns
// whether the text changed.
bool SetProfileValue(
    ProfileText& profile, std::string_view app, std::string_view key, const Value* pValue);

} // namespace prf
