// Font names of the window system onto installed fonts, and the text calls that use them:
// GpiQueryFontMetrics, GpiCharStringAt.
#include "platform/pm/pmfont.h"

#include "platform/pm/pmcanvas.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/pmpres.h"
#include "platform/pm/pmps.h"
#include "platform/pm/pmrect.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <charconv>
#include <cstring>
#include <map>
#include <string>

namespace pm {

namespace {

constexpr int kDefaultPoints = 10;
constexpr int kMaxPoints = 200;
// The leading space belongs to the suffix, so that removing it from "Helvetica Bold" leaves
// exactly "Helvetica".
constexpr std::string_view kBold = " Bold";

// The face is a view, so it must refer to text that outlives the entry, as the string literals in
// MappingOf do.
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
    // Not an error: ResolveNameSize then tries the face itself as a family name. The match above
    // is exact, including case.
    return nullptr;
}

void CopyName(CHAR (&dest)[FACESIZE], const QString& name)
{
    const QByteArray bytes = name.toLatin1();
    // A name longer than FACESIZE - 1 bytes is cut, which leaves room for the NUL.
    const size_t n = std::min<size_t>(size_t(bytes.size()), FACESIZE - 1);
    std::memcpy(dest, bytes.constData(), n);
    dest[n] = '\0';
}

SHORT Dpi(bool horizontal)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen
        ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY())
        : 96;
    return SHORT(qRound(dpi));
}

// Combines three sources: CellOf for the cell measures, QFontMetrics for the finer ones, and
// QFontInfo for the font Qt really found, which can differ from the one asked for.
FONTMETRICS MetricsOf(const QFont& font)
{
    const FontCell cell = CellOf(font);
    const QFontMetrics fm(font);
    const QFontInfo info(font);
    FONTMETRICS m {};
    CopyName(m.szFamilyname, info.family());
    // Puts back the suffix that ResolveNameSize takes off, so the face name of a bold font says
    // so.
    CopyName(m.szFacename, info.bold() ? info.family() + QStringLiteral(" Bold") : info.family());
    m.usCodePage = 437;
    m.lEmHeight = info.pixelSize();
    m.lXHeight = fm.xHeight();
    m.lMaxAscender = cell.ascent;
    m.lMaxDescender = cell.descent;
    m.lLowerCaseAscent = fm.ascent();
    m.lLowerCaseDescent = fm.descent();
    // What the line height has beyond the em: a 19-pixel line with a 16-pixel em gives 3. It is
    // held at 0 when the em is the taller one.
    m.lInternalLeading = std::max(0, cell.lineHeight - info.pixelSize());
    m.lExternalLeading = fm.leading();
    m.lAveCharWidth = cell.charWidth;
    m.lMaxCharInc = cell.maxAdvance;
    m.lEmInc = fm.horizontalAdvance(QLatin1Char('M'));
    m.lMaxBaselineExt = cell.lineHeight;
    m.usWeightClass = info.bold() ? 7 : 5;
    m.usWidthClass = 5;
    m.sXDeviceRes = Dpi(true);
    m.sYDeviceRes = Dpi(false);
    m.sFirstChar = 0;
    m.sLastChar = 255;
    m.sDefaultChar = '?';
    m.sBreakChar = ' ';
    // In tenths of a point, so a 10-point font reports 100. The minimum and maximum repeat it, as
    // the metrics describe this one size.
    m.sNominalPointSize = SHORT(info.pointSize() * 10);
    m.sMinimumPointSize = m.sNominalPointSize;
    m.sMaximumPointSize = m.sNominalPointSize;
    m.fsType = cell.fixedPitch ? FM_TYPE_FIXED : 0;
    m.lUnderscoreSize = fm.lineWidth();
    m.lUnderscorePosition = fm.underlinePos();
    m.lStrikeoutSize = fm.lineWidth();
    m.lStrikeoutPosition = fm.strikeOutPos();
    return m;
}

// The cache behind FontFromNameSize, built on first use. std::less<> allows a lookup by
// string_view without making a std::string for it.
std::map<std::string, QFont, std::less<>>& ResolvedFonts()
{
    static std::map<std::string, QFont, std::less<>> fonts;
    return fonts;
}

// One installed family is enough, because the font is given the whole list and Qt takes the first
// that it finds.
bool Installed(const QStringList& families)
{
    for (const QString& family : families)
        if (QFontDatabase::hasFamily(family))
            return true;
    return false;
}

// Takes "points.face". "12.Helvetica Bold" gives 12 points, face "Helvetica" and bold, and
// MappingOf then supplies the families. A malformed name, a size outside 1 to kMaxPoints or a face
// that is not installed gives the default terminal font instead.
QFont ResolveNameSize(std::string_view nameSize)
{
    int points = 0;
    const auto [end, ec]
        = std::from_chars(nameSize.data(), nameSize.data() + nameSize.size(), points);
    // The test for the end must precede *end: a string_view need not be followed by a readable
    // character, and "12" alone stops right there. from_chars accepts a minus sign, so negative
    // sizes are turned away by points <= 0.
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
    // The style hint guides Qt to a similar font when the named family is missing.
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
    // Cuts at the first NUL, so that a value stored with its terminator and one without share a
    // cache entry.
    nameSize = nameSize.substr(0, nameSize.find('\0'));
    // Asking fontconfig whether a face is installed is slow, and every presentation space
    // needs its window's font.
    auto& resolved = ResolvedFonts();
    if (auto it = resolved.find(nameSize); it != resolved.end())
        return it->second;
    QFont font = ResolveNameSize(nameSize);
    // Fallbacks are cached too: a face that was missing keeps giving the default font, even once
    // installed, until ForgetResolvedFonts is called.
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

using namespace pm;

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics)
{
    PresSpace* ps = FindPresSpace(hps);
    if (!ps || lMetricsLength <= 0 || !pfmMetrics)
        return FALSE;
    const FONTMETRICS m = MetricsOf(ps->font);
    // A caller with a shorter structure gets just its leading bytes; a longer one keeps its bytes
    // beyond sizeof m untouched.
    std::memcpy(pfmMetrics, &m, std::min<size_t>(size_t(lMetricsLength), sizeof m));
    return TRUE;
}

LONG GpiCharStringAt(HPS hps, const POINTL* pptlStart, LONG lCount, PCCH pchString)
{
    PresSpace* ps = FindPresSpace(hps);
    Canvas* canvas = ps ? CanvasOf(ps->hwnd) : nullptr;
    // A null string is accepted when lCount is 0.
    if (!canvas || !pptlStart || lCount < 0 || (lCount > 0 && !pchString))
        return GPI_ERROR;
    const std::shared_ptr<const GlyphSet>& glyphs = GlyphsOf(*ps, *canvas);
    const QPoint baseline = QtPoint(*pptlStart, canvas->rect().height());
    // The start point lies on the baseline while the cells are placed by their top, hence the
    // ascent: a baseline at y 100 with ascent 12 puts the top at 88.
    const QRect cells = canvas->text(baseline - QPoint(0, glyphs->cell().ascent),
        std::string_view(pchString, size_t(lCount)), glyphs, ps->clipped ? &ps->clip : nullptr);
    // The current position moves along the baseline by the width of the cells: from x 10, cells 40
    // wide leave it at 50.
    ps->current = POINTL { pptlStart->x + cells.width(), pptlStart->y };
    return GPI_OK;
}
