// Font names of the window system onto installed fonts.
#include "platform/pm/internal/paint/pmfont.h"

#include "platform/pm/internal/core/pmpresstore.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <charconv>
#include <cstring>
#include <map>
#include <string>

namespace pm {

namespace {

constexpr int kDefaultPoints = 10;
constexpr int kMaxPoints = 200;
constexpr std::string_view kBold = " Bold";

struct FaceMapping {
    std::string_view face;
    QStringList families; // the first installed one is used
};

// What fontconfig picks for an unknown name depends on which font packages happen to be
// installed ("System Monospaced" came out as proportional DejaVu Sans), so the window system's
// faces are pinned to families of fonts-dejavu-core, a better match first where there is one.
const FaceMapping* MappingOf(std::string_view face)
{
    static const FaceMapping kFaces[] = {
        { "System Monospaced", { QStringLiteral("DejaVu Sans Mono") } },
        { "Helvetica", { QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans") } },
    };
    for (const FaceMapping& m : kFaces)
        if (m.face == face)
            return &m;
    return nullptr;
}

std::map<std::string, QFont, std::less<>>& ResolvedFonts()
{
    static std::map<std::string, QFont, std::less<>> fonts;
    return fonts;
}

bool Installed(const QStringList& families)
{
    for (const QString& family : families)
        if (QFontDatabase::hasFamily(family))
            return true;
    return false;
}

QFont ResolveNameSize(std::string_view nameSize)
{
    int points = 0;
    const auto [end, ec]
        = std::from_chars(nameSize.data(), nameSize.data() + nameSize.size(), points);
    if (ec != std::errc() || end == nameSize.data() + nameSize.size() || *end != '.' || points <= 0
        || points > kMaxPoints)
        return DefaultTerminalFont();
    std::string_view face = nameSize.substr(size_t(end - nameSize.data()) + 1);
    // "Helvetica Bold" as a family name would silently lose the bold.
    const bool bold = face.size() > kBold.size() && face.ends_with(kBold);
    if (bold)
        face.remove_suffix(kBold.size());
    QStringList families;
    if (const FaceMapping* mapping = MappingOf(face))
        families = mapping->families;
    else
        families = { QString::fromLatin1(face.data(), qsizetype(face.size())) };
    if (face.empty() || !Installed(families))
        return DefaultTerminalFont();
    QFont font;
    font.setFamilies(families);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

} // namespace

QFont DefaultTerminalFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"), kDefaultPoints);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

QFont DefaultDialogFont()
{
    QFont font(QStringLiteral("DejaVu Sans"), kDefaultPoints);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont FontFromNameSize(std::string_view nameSize)
{
    nameSize = nameSize.substr(0, nameSize.find('\0'));
    // Asking fontconfig whether a face is installed is slow, and every presentation space
    // needs its window's font.
    auto& resolved = ResolvedFonts();
    if (auto it = resolved.find(nameSize); it != resolved.end())
        return it->second;
    QFont font = ResolveNameSize(nameSize);
    resolved.emplace(std::string(nameSize), font);
    return font;
}

void ForgetResolvedFonts()
{
    ResolvedFonts().clear();
}

QFont FontOfWindow(HWND hwnd)
{
    const std::optional<std::string> value = FindPresParam(hwnd, PP_FONTNAMESIZE);
    return value ? FontFromNameSize(*value) : DefaultTerminalFont();
}

} // namespace pm
