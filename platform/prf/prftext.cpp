/*
 * Turns profile text into a list of lines and back, and finds, sets or removes values in that
 * list. Parsing classifies each line and stamps an entry with the name of the section above it, so
 * a lookup compares names without walking back. A parsed line is written out from its raw text
 * until a change clears fVerbatim; from then on it is built from its fields. Reading and
 * formatting mirror each other, so a change to the quoting on one side needs the same change on
 * the other.
 */
#include "platform/prf/prftext.h"

#include <algorithm>
#include <optional>

namespace prf {

namespace {

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

std::string_view Trim(std::string_view sv)
{
    while (!sv.empty() && IsBlank(sv.front()))
        sv.remove_prefix(1);
    // The carriage return goes too, so that files with CR LF line ends can be read; strRaw still
    // holds it, and an unchanged line keeps it.
    while (!sv.empty() && (IsBlank(sv.back()) || sv.back() == '\r'))
        sv.remove_suffix(1);
    return sv;
}

// Gives -1 for a character that is no hex digit, which callers test before they combine two
// digits. Both cases are accepted: 'b' and 'B' give 11.
int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// The byte is unsigned so that the shift stays within 0 to 15: 0xA7 gives DIGITS[10] and
// DIGITS[7], written as A7.
void AppendHexByte(std::string& out, unsigned char byte)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 0x0F];
}

// Reads a quoted text at the start of sv (which begins with '"') and removes it from sv.
// Strings hold no NUL, so \x00 is not understood.
std::optional<std::string> ReadQuoted(std::string_view& sv)
{
    std::string out;
    size_t i = 1;
    for (; i < sv.size() && sv[i] != '"'; ++i) {
        if (sv[i] == '\0')
            return std::nullopt;
        if (sv[i] != '\\') {
            out += sv[i];
            continue;
        }
        if (i + 1 >= sv.size())
            return std::nullopt;
        const char chEscape = sv[++i];
        if (chEscape == '\\' || chEscape == '"') {
            out += chEscape;
        } else if (chEscape == 'x' && i + 2 < sv.size() && HexDigit(sv[i + 1]) >= 0
            && HexDigit(sv[i + 2]) >= 0) {
            // For \x41 this is 4 * 16 + 1 = 65, the letter A.
            const char ch = char(HexDigit(sv[i + 1]) * 16 + HexDigit(sv[i + 2]));
            if (ch == '\0')
                return std::nullopt;
            out += ch;
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    // The text ended without a closing quote.
    if (i >= sv.size())
        return std::nullopt;
    sv.remove_prefix(i + 1);
    return out;
}

// A name: quoted, or the trimmed text up to (not including) one of the stop characters.
std::optional<std::string> ReadName(std::string_view& sv, std::string_view stops)
{
    sv = Trim(sv);
    if (!sv.empty() && sv.front() == '"') {
        auto name = ReadQuoted(sv);
        sv = Trim(sv);
        return name;
    }
    // Without a stop character the whole rest is taken and sv ends up empty, so the caller must
    // still check that the stop character is there.
    const size_t cch = std::min(sv.find_first_of(stops), sv.size());
    const std::string_view name = Trim(sv.substr(0, cch));
    if (name.empty() || name.find('"') != std::string_view::npos)
        return std::nullopt;
    sv.remove_prefix(cch);
    return std::string(name);
}

std::optional<Value> ReadValue(std::string_view sv)
{
    sv = Trim(sv);
    Value value;
    if (!sv.empty() && sv.front() == '"') {
        auto text = ReadQuoted(sv);
        // Anything but blanks after the closing quote makes the value unreadable, so an entry with
        // a remark behind it stays an Other line.
        if (!text || !Trim(sv).empty())
            return std::nullopt;
        value.fString = true;
        value.bytes = std::move(*text);
        return value;
    }
    if (!sv.starts_with("hex"))
        return std::nullopt;
    sv.remove_prefix(3);
    // Each byte needs a blank in front: "hex 0A FF" gives the bytes 10 and 255, "hex0A" is
    // refused, and "hex" alone is an empty block.
    while (!sv.empty()) {
        if (!IsBlank(sv.front()))
            return std::nullopt;
        sv = Trim(sv);
        if (sv.empty())
            break;
        if (sv.size() < 2 || HexDigit(sv[0]) < 0 || HexDigit(sv[1]) < 0)
            return std::nullopt;
        value.bytes += char(HexDigit(sv[0]) * 16 + HexDigit(sv[1]));
        sv.remove_prefix(2);
    }
    return value;
}

// Sets the line's fields only after the whole line has been read, so that an early return leaves
// an untouched Other line.
void ParseLine(Line& line, const std::optional<std::string>& currentApp)
{
    std::string_view sv = Trim(line.strRaw);
    if (sv.empty() || sv.front() == '#' || sv.front() == ';')
        return;
    if (sv.front() == '[') {
        sv.remove_prefix(1);
        auto name = ReadName(sv, "]");
        if (!name || sv.empty() || sv.front() != ']' || !Trim(sv.substr(1)).empty())
            return;
        line.kind = LineKind::Section;
        line.strApp = std::move(*name);
        return;
    }
    if (!currentApp)
        return;
    auto key = ReadName(sv, "=");
    if (!key || sv.empty() || sv.front() != '=')
        return;
    auto value = ReadValue(sv.substr(1));
    if (!value)
        return;
    line.kind = LineKind::Entry;
    line.strApp = *currentApp;
    line.strKey = std::move(*key);
    line.value = std::move(*value);
}

std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        // The cast keeps bytes from 0x80 up from comparing as negative where char is signed. A tab
        // becomes \x09, and the UTF-8 bytes C3 A9 become \xC3\xA9.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\\' || ch == '"') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            AppendHexByte(out, byte);
        } else {
            out += ch;
        }
    }
    return out + '"';
}

// Quotes a name that would otherwise not read back as itself.
std::string FormatName(std::string_view name)
{
    // Blanks at either end would be trimmed away on reading, and a leading # or ; would turn the
    // line into a comment.
    bool fQuote = name.empty() || IsBlank(name.front()) || IsBlank(name.back())
        || name.front() == '#' || name.front() == ';';
    for (const char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte >= 0x7F || ch == '=' || ch == '[' || ch == ']' || ch == '"'
            || ch == '\\')
            fQuote = true;
    }
    return fQuote ? Quote(name) : std::string(name);
}

std::string FormatValue(const Value& value)
{
    if (value.fString)
        return Quote(value.bytes);
    std::string out = "hex";
    for (const char ch : value.bytes) {
        out += ' ';
        AppendHexByte(out, static_cast<unsigned char>(ch));
    }
    return out;
}

std::string FormatLine(const Line& line)
{
    if (line.fVerbatim)
        return line.strRaw;
    if (line.kind == LineKind::Section)
        return '[' + FormatName(line.strApp) + ']';
    return FormatName(line.strKey) + " = " + FormatValue(line.value);
}

bool IsEntryOf(const Line& line, std::string_view app, std::string_view key)
{
    return line.kind == LineKind::Entry && line.strApp == app && line.strKey == key;
}

} // namespace

ProfileText ParseProfileText(std::string_view text)
{
    ProfileText profile;
    std::optional<std::string>
        currentApp; // entries before the first application are not understood
    while (!text.empty()) {
        // Without a final line feed the rest of the text is the last line, and the second min
        // keeps the removal within the text. "a\nb" and "a\nb\n" both give two lines.
        const size_t cch = std::min(text.find('\n'), text.size());
        Line line;
        line.strRaw = std::string(text.substr(0, cch));
        text.remove_prefix(std::min(cch + 1, text.size()));
        ParseLine(line, currentApp);
        if (line.kind == LineKind::Section)
            currentApp = line.strApp;
        profile.lines.push_back(std::move(line));
    }
    return profile;
}

std::string FormatProfileText(const ProfileText& profile)
{
    std::string text;
    for (const Line& line : profile.lines) {
        text += FormatLine(line);
        text += '\n';
    }
    return text;
}

const Value* FindProfileValue(
    const ProfileText& profile, std::string_view app, std::string_view key)
{
    for (const Line& line : profile.lines) {
        if (IsEntryOf(line, app, key))
            return &line.value;
    }
    return nullptr;
}

bool SetProfileValue(
    ProfileText& profile, std::string_view app, std::string_view key, const Value* pValue)
{
    auto& lines = profile.lines;
    // Every entry of the key has to go: a later duplicate left behind would become the first one
    // and be found in its place.
    if (pValue == nullptr) {
        const auto removed
            = std::erase_if(lines, [&](const Line& line) { return IsEntryOf(line, app, key); });
        return removed != 0;
    }

    const auto found = std::find_if(
        lines.begin(), lines.end(), [&](const Line& line) { return IsEntryOf(line, app, key); });
    if (found != lines.end()) {
        // An equal value leaves the line verbatim, with its own spacing. The kind counts too: the
        // string "A" and the block 41 differ.
        if (found->value == *pValue)
            return false;
        found->value = *pValue;
        found->fVerbatim = false;
        return true;
    }

    Line entry;
    entry.kind = LineKind::Entry;
    // strRaw is empty here, so a verbatim line would be written as a blank one.
    entry.fVerbatim = false;
    entry.strApp = std::string(app);
    entry.strKey = std::string(key);
    entry.value = *pValue;

    // A new key goes after the last entry of the application's first section, so that comments
    // and blank lines in front of the next section stay in front of it.
    const auto section = std::find_if(lines.begin(), lines.end(),
        [&](const Line& line) { return line.kind == LineKind::Section && line.strApp == app; });
    if (section != lines.end()) {
        // Starting at the header puts the key directly below it when the section has no entries
        // yet.
        auto insertAfter = section;
        for (auto it = section + 1; it != lines.end() && it->kind != LineKind::Section; ++it) {
            if (it->kind == LineKind::Entry)
                insertAfter = it;
        }
        lines.insert(insertAfter + 1, std::move(entry));
        return true;
    }

    // The formatted line is tested because strRaw is empty for a line added since reading. An
    // empty profile, or one that ends in a blank line, gets no further blank line.
    if (!lines.empty() && !Trim(FormatLine(lines.back())).empty())
        lines.push_back(Line {}); // a blank line between applications
    Line header;
    header.kind = LineKind::Section;
    header.fVerbatim = false;
    header.strApp = std::string(app);
    lines.push_back(std::move(header));
    lines.push_back(std::move(entry));
    return true;
}

} // namespace prf
