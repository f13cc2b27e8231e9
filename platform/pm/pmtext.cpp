// The text calls of a presentation space: GpiQueryFontMetrics, GpiCharStringAt.
#include "platform/pm/internal/core/pmrect.h"
#include "platform/pm/internal/paint/pmclient.h"
#include "platform/pm/internal/paint/pmps.h"
#include "platform/pm/pmgpi.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstring>

namespace pm {

namespace {

// Longer names are cut to leave room for the terminator. Latin-1 has one byte per character, so
// the cut cannot split one.
void CopyName(CHAR (&dest)[FACESIZE], const QString& name)
{
    const QByteArray bytes = name.toLatin1();
    const size_t n = std::min<size_t>(size_t(bytes.size()), FACESIZE - 1);
    std::memcpy(dest, bytes.constData(), n);
    dest[n] = '\0';
}

SHORT Dpi(bool horizontal)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the resolution falls back to 96.
    const qreal dpi = screen
        ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY())
        : 96;
    return SHORT(qRound(dpi));
}

// QFontInfo describes the font that Qt really matched, which may differ from the one asked for.
// The line height, widths and maximum extents come from the character cell, the same source
// GpiCharStringAt takes its ascent from, so measuring and drawing agree.
FONTMETRICS MetricsOf(const QFont& font)
{
    const FontCell cell = CellOf(font);
    const QFontMetrics fm(font);
    const QFontInfo info(font);
    FONTMETRICS m {};
    CopyName(m.szFamilyname, info.family());
    CopyName(m.szFacename, info.bold() ? info.family() + QStringLiteral(" Bold") : info.family());
    m.usCodePage = 437;
    m.lEmHeight = info.pixelSize();
    m.lXHeight = fm.xHeight();
    m.lMaxAscender = cell.ascent;
    m.lMaxDescender = cell.descent;
    m.lLowerCaseAscent = fm.ascent();
    m.lLowerCaseDescent = fm.descent();
    // A line height of 16 with a pixel size of 13 leaves 3; a cell lower than the font's size
    // gives 0, not a negative leading.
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
    // The size is in tenths of a point, so 12 points become 120. Minimum and maximum repeat it, as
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

} // namespace

} // namespace pm

using namespace pm;

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics)
{
    PresSpace* ps = FindPresSpace(hps);
    if (!ps || lMetricsLength <= 0 || !pfmMetrics)
        return FALSE;
    const FONTMETRICS m = MetricsOf(ps->font);
    // A caller with a shorter structure gets only the leading fields; with a longer one, the bytes
    // past FONTMETRICS stay untouched.
    std::memcpy(pfmMetrics, &m, std::min<size_t>(size_t(lMetricsLength), sizeof m));
    return TRUE;
}

LONG GpiCharStringAt(HPS hps, const POINTL* pptlStart, LONG lCount, PCCH pchString)
{
    PresSpace* ps = FindPresSpace(hps);
    Canvas* canvas = ps ? CanvasOf(ps->hwnd) : nullptr;
    // A null string is accepted only with a count of 0. A negative count must stop here, since the
    // cast to size_t below would turn it into a huge length.
    if (!canvas || !pptlStart || lCount < 0 || (lCount > 0 && !pchString))
        return GPI_ERROR;
    const std::shared_ptr<const GlyphSet>& glyphs = GlyphsOf(*ps, *canvas);
    // The start point counts y from the bottom, so the canvas height is needed to turn it into
    // Qt's downward y. The text is then placed by the top of its cells: a baseline at 200 with an
    // ascent of 12 starts at 188.
    const QPoint baseline = QtPoint(*pptlStart, canvas->rect().height());
    const QRect cells = canvas->text(baseline - QPoint(0, glyphs->cell().ascent),
        std::string_view(pchString, size_t(lCount)), glyphs, ps->clipped ? &ps->clip : nullptr);
    // The current position moves to the end of the text on the same baseline: a start at x 10 and
    // cells 56 wide give 66.
    ps->current = POINTL { pptlStart->x + cells.width(), pptlStart->y };
    return GPI_OK;
}
