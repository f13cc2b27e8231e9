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
    Unreadable, // key = something that is no value: reads as missing, replaced when written
};

struct Line {
    LineKind kind = LineKind::Other;
    std::string strRaw; // the text as read, without the line feed
    bool fVerbatim = true; // strRaw is still the line's text
    // strRaw was ended by a line feed; else it takes the file's line end, or none while it is
    // the last line of a file that did not end its last line.
    bool fLineFeed = true;
    std::string strApp; // Section: its name; Entry, Unreadable: the application it belongs to
    std::string strKey;
    Value value;
    std::string strComment; // Entry: the comment after the value, with the blanks before it
};

struct ProfileText {
    std::vector<Line> lines;
    bool fByteOrderMark = false; // the file began with the UTF-8 mark, kept on write
    std::string strLineEnd = "\n"; // how the file ends its lines: "\n" or "\r\n"
};

// Splits the text into lines and recognises applications and entries. Never fails: whatever
// it cannot read becomes an Other line, or an Unreadable one when a key stands before its '='.
// A string is quoted (with \\, \" and \xHH escapes; any other backslash is itself) or the bare
// text up to the end of the line; a ';' or '#' after a blank starts a comment.
ProfileText ParseProfileText(std::string_view text);

// The file's text: the byte-order mark when it had one, verbatim lines as read, changed and new
// lines in the standard form, ended as the file ends its lines.
std::string FormatProfileText(const ProfileText& profile);

// The first entry of the key in the application, or nullptr.
const Value* FindProfileValue(
    const ProfileText& profile, std::string_view app, std::string_view key);

// Sets the first entry of the key; without one, its first Unreadable line is replaced, and
// without that an entry is added at the end of the application (which is added at the end of
// the file when missing). A null value removes every entry and Unreadable line of the key.
// Returns whether the text changed.
bool SetProfileValue(
    ProfileText& profile, std::string_view app, std::string_view key, const Value* pValue);

} // namespace prf
