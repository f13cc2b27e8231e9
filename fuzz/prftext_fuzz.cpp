// The profile's text form under arbitrary file contents. Whatever bytes the file holds:
// - read and written back unchanged, it comes out byte for byte as it went in;
// - after values were written (every key the file holds, the key of every line that could not
//   be read, names made of the file's other lines, a new application) and some removed, the
//   text read back holds exactly the entries that were there before it was written, and the
//   lines nobody changed are still there in their order.
//
// Input: the file's contents, nothing else; the values written are derived from them.
#include "platform/prf/internal/prftext.h"

#include "fuzz/require.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using prf::LineKind;
using prf::ProfileText;
using prf::Value;

using Entries = std::map<std::pair<std::string, std::string>, Value>;

// Each new name is a search through the whole file; a few are enough to try every kind of byte.
constexpr size_t MAX_NEW_NAMES = 16;

// What a reader of the profile sees: the first value of every application and key.
Entries VisibleEntries(const ProfileText& profile)
{
    Entries entries;
    for (const prf::Line& line : profile.lines)
        if (line.kind == LineKind::Entry)
            entries.emplace(std::make_pair(line.strApp, line.strKey), line.value);
    return entries;
}

// The lines that are no entries and no headers, as text without the CR of a CR LF end (a line
// that ended the file without a line end gets the file's own once something follows it).
std::vector<std::string> OtherLines(const ProfileText& profile)
{
    std::vector<std::string> lines;
    for (const prf::Line& line : profile.lines) {
        if (line.kind != LineKind::Other)
            continue;
        std::string text = line.strRaw;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        lines.push_back(std::move(text));
    }
    return lines;
}

// Names reach the profile service as C strings.
bool Addressable(const std::string& name)
{
    return name.find('\0') == std::string::npos;
}

std::string WithoutNul(std::string text)
{
    std::erase(text, '\0');
    return text;
}

// A value of the other kind than the one found, so that both kinds are written over both.
Value Swapped(const Value& value)
{
    return value.fString ? Value { false, value.bytes } : Value { true, WithoutNul(value.bytes) };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ProfileText profile = prf::ParseProfileText(text);
    Require(prf::FormatProfileText(profile) == text, "a file read and written back changed");

    // The writes, in the order of their names: the first entry of every key gets a value of the
    // other kind, a key whose line could not be read gets that line as a string, and the first
    // of the other lines name new keys of the first application and new applications.
    Entries expected = VisibleEntries(profile);
    Entries writes;
    std::string strFirstApp;
    bool fFirstApp = false;
    for (const prf::Line& line : profile.lines) {
        if (line.kind == LineKind::Section && !fFirstApp && Addressable(line.strApp)) {
            strFirstApp = line.strApp;
            fFirstApp = true;
        }
        if ((line.kind != LineKind::Entry && line.kind != LineKind::Unreadable)
            || !Addressable(line.strApp) || !Addressable(line.strKey))
            continue;
        const auto name = std::make_pair(line.strApp, line.strKey);
        const auto found = expected.find(name);
        if (found == expected.end())
            writes.emplace(name, Value { true, WithoutNul(line.strRaw) });
        else
            writes.emplace(name, Swapped(found->second));
    }
    const std::vector<std::string> others = OtherLines(profile);
    for (size_t i = 0; i < others.size() && i < MAX_NEW_NAMES; ++i) {
        const std::string name = WithoutNul(others[i]);
        if (fFirstApp)
            writes.emplace(std::make_pair(strFirstApp, name), Value { false, others[i] });
        writes.emplace(std::make_pair(name, std::string("k")), Value { true, name });
    }
    writes.emplace(std::make_pair(std::string("Pelmar fuzz"), std::string("Device")),
        Value { true, "/dev/ttyUSB0" });

    // Every third write removes its key instead.
    size_t iWrite = 0;
    for (const auto& [name, value] : writes) {
        if (++iWrite % 3 == 0) {
            prf::SetProfileValue(profile, name.first, name.second, nullptr);
            expected.erase(name);
        } else {
            prf::SetProfileValue(profile, name.first, name.second, &value);
            expected[name] = value;
        }
    }

    const std::string strWritten = prf::FormatProfileText(profile);
    const ProfileText reread = prf::ParseProfileText(strWritten);
    Require(VisibleEntries(reread) == expected, "the entries read back are not those written");
    Require(OtherLines(reread) == OtherLines(profile), "a line nobody changed was lost or changed");
    return 0;
}
