#include "platform/prf/internal/prftext.h"

#include <algorithm>
#include <optional>

namespace prf {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

std::string_view Trim(std::string_view sv)
{
    while (!sv.empty() && IsBlank(sv.front()))
        sv.remove_prefix(1);
    while (!sv.empty() && (IsBlank(sv.back()) || sv.back() == '\r'))
        sv.remove_suffix(1);
    return sv;
}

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

void AppendHexByte(std::string& out, unsigned char byte)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 0x0F];
}

// Reads a quoted text at the start of sv (which begins with '"') and removes it from sv.
// A backslash that starts no escape stands for itself, as a hand-written path expects; strings
// hold no NUL, so \x00 is not understood.
std::optional<std::string> ReadQuoted(std::string_view& sv)
{
    std::string out;
    size_t i = 1;
    for (; i < sv.size() && sv[i] != '"'; ++i) {
        if (sv[i] == '\0')
            return std::nullopt;
        if (sv[i] != '\\' || i + 1 >= sv.size()) {
            out += sv[i];
            continue;
        }
        const char chEscape = sv[i + 1];
        if (chEscape == '\\' || chEscape == '"') {
            out += chEscape;
            ++i;
        } else if (chEscape == 'x' && i + 3 < sv.size() && HexDigit(sv[i + 2]) >= 0
            && HexDigit(sv[i + 3]) >= 0) {
            const char ch = char(HexDigit(sv[i + 2]) * 16 + HexDigit(sv[i + 3]));
            if (ch == '\0')
                return std::nullopt;
            out += ch;
            i += 3;
        } else {
            out += '\\';
        }
    }
    if (i >= sv.size())
        return std::nullopt;
    sv.remove_prefix(i + 1);
    return out;
}

bool StartsComment(std::string_view sv, size_t i)
{
    return (sv[i] == ';' || sv[i] == '#') && (i == 0 || IsBlank(sv[i - 1]));
}

// What follows a value: nothing, or a comment, which is kept with the blanks before it.
bool ReadComment(std::string_view rest, std::string& strComment)
{
    const std::string_view text = Trim(rest);
    if (!text.empty() && text.front() != ';' && text.front() != '#')
        return false;
    strComment = text.empty() ? std::string() : std::string(rest);
    return true;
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
    const size_t cch = std::min(sv.find_first_of(stops), sv.size());
    const std::string_view name = Trim(sv.substr(0, cch));
    if (name.empty() || name.find('"') != std::string_view::npos)
        return std::nullopt;
    sv.remove_prefix(cch);
    return std::string(name);
}

// A value: a quoted string, a block "hex 01 02", or the bare text up to a comment.
std::optional<Value> ReadValue(std::string_view sv, std::string& strComment)
{
    sv = Trim(sv);
    Value value;
    if (!sv.empty() && sv.front() == '"') {
        auto text = ReadQuoted(sv);
        if (!text || !ReadComment(sv, strComment))
            return std::nullopt;
        value.fString = true;
        value.bytes = std::move(*text);
        return value;
    }
    if (sv.starts_with("hex") && (sv.size() == 3 || IsBlank(sv[3]))) {
        sv.remove_prefix(3);
        while (!sv.empty()) {
            const std::string_view rest = sv;
            sv = Trim(sv);
            if (sv.empty())
                break;
            if (sv.front() == ';' || sv.front() == '#') {
                strComment = std::string(rest);
                break;
            }
            if (sv.size() < 2 || HexDigit(sv[0]) < 0 || HexDigit(sv[1]) < 0
                || (sv.size() > 2 && !IsBlank(sv[2])))
                return std::nullopt;
            value.bytes += char(HexDigit(sv[0]) * 16 + HexDigit(sv[1]));
            sv.remove_prefix(2);
        }
        return value;
    }
    size_t cch = 0;
    while (cch < sv.size() && !StartsComment(sv, cch))
        ++cch;
    // Only the blanks before a comment go: a CR there is no line end but part of the value,
    // which the comment must not take with it.
    while (cch > 0 && IsBlank(sv[cch - 1]))
        --cch;
    const std::string_view text = sv.substr(0, cch);
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    strComment = std::string(sv.substr(text.size()));
    value.fString = true;
    value.bytes = std::string(text);
    return value;
}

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
    line.strApp = *currentApp;
    line.strKey = std::move(*key);
    auto value = ReadValue(sv.substr(1), line.strComment);
    if (!value) {
        line.kind = LineKind::Unreadable;
        return;
    }
    line.kind = LineKind::Entry;
    line.value = std::move(*value);
}

std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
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
    // A comment written right after a quoted value (";mine") needs a blank after any other
    // value, or it reads as part of it.
    const bool fBlank = !line.strComment.empty() && !IsBlank(line.strComment.front());
    return FormatName(line.strKey) + " = " + FormatValue(line.value) + (fBlank ? " " : "")
        + line.strComment;
}

bool IsLineOf(const Line& line, LineKind kind, std::string_view app, std::string_view key)
{
    return line.kind == kind && line.strApp == app && line.strKey == key;
}

bool IsEntryOf(const Line& line, std::string_view app, std::string_view key)
{
    return IsLineOf(line, LineKind::Entry, app, key);
}

} // namespace

ProfileText ParseProfileText(std::string_view text)
{
    ProfileText profile;
    // Some editors begin a UTF-8 file with the mark, which would hide the first line.
    if (text.starts_with(BYTE_ORDER_MARK)) {
        profile.fByteOrderMark = true;
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    const size_t iFirstFeed = text.find('\n');
    if (iFirstFeed != std::string_view::npos && iFirstFeed > 0 && text[iFirstFeed - 1] == '\r')
        profile.strLineEnd = "\r\n";

    std::optional<std::string>
        currentApp; // entries before the first application are not understood
    while (!text.empty()) {
        const size_t cch = std::min(text.find('\n'), text.size());
        Line line;
        line.strRaw = std::string(text.substr(0, cch));
        line.fLineFeed = cch < text.size();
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
    std::string text = profile.fByteOrderMark ? std::string(BYTE_ORDER_MARK) : std::string();
    for (size_t i = 0; i < profile.lines.size(); ++i) {
        const Line& line = profile.lines[i];
        text += FormatLine(line);
        // The line that ended the file without a line end stays so unless something follows it.
        if (line.fVerbatim && !line.fLineFeed && i + 1 == profile.lines.size())
            break;
        // A verbatim line keeps its own end: the CR of a CR LF stays in strRaw, and so does the
        // CR of a last line cut off between the two.
        const bool fOwnEnd = line.fVerbatim && (line.fLineFeed || line.strRaw.ends_with('\r'));
        text += fOwnEnd ? std::string_view("\n") : profile.strLineEnd;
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
    if (pValue == nullptr) {
        const auto removed = std::erase_if(lines, [&](const Line& line) {
            return IsEntryOf(line, app, key) || IsLineOf(line, LineKind::Unreadable, app, key);
        });
        return removed != 0;
    }

    const auto found = std::find_if(
        lines.begin(), lines.end(), [&](const Line& line) { return IsEntryOf(line, app, key); });
    if (found != lines.end()) {
        if (found->value == *pValue)
            return false;
        found->value = *pValue;
        found->fVerbatim = false;
        return true;
    }
    // The user's line for the key that could not be read gives way to the value, so that the
    // file does not hold two lines for it.
    const auto unreadable = std::find_if(lines.begin(), lines.end(),
        [&](const Line& line) { return IsLineOf(line, LineKind::Unreadable, app, key); });
    if (unreadable != lines.end()) {
        unreadable->kind = LineKind::Entry;
        unreadable->value = *pValue;
        unreadable->fVerbatim = false;
        return true;
    }

    Line entry;
    entry.kind = LineKind::Entry;
    entry.fVerbatim = false;
    entry.strApp = std::string(app);
    entry.strKey = std::string(key);
    entry.value = *pValue;

    // A new key goes after the last entry of the application's first section, so that comments
    // and blank lines in front of the next section stay in front of it.
    const auto section = std::find_if(lines.begin(), lines.end(),
        [&](const Line& line) { return line.kind == LineKind::Section && line.strApp == app; });
    if (section != lines.end()) {
        auto insertAfter = section;
        for (auto it = section + 1; it != lines.end() && it->kind != LineKind::Section; ++it) {
            if (it->kind == LineKind::Entry)
                insertAfter = it;
        }
        lines.insert(insertAfter + 1, std::move(entry));
        return true;
    }

    if (!lines.empty() && !Trim(FormatLine(lines.back())).empty()) {
        Line blank; // between applications
        blank.fLineFeed = false;
        lines.push_back(std::move(blank));
    }
    Line header;
    header.kind = LineKind::Section;
    header.fVerbatim = false;
    header.strApp = std::string(app);
    lines.push_back(std::move(header));
    lines.push_back(std::move(entry));
    return true;
}

} // namespace prf
