/*
 * Compares real screen pixels with the glyphs a view would draw. The cell size and scroll position
 * come from the view's ScrollData; from them the row's strip is located, grabbed from the primary
 * screen and checked cell by cell.
 */
#include "support/screen.h"

#include "platform/pm/pmqt.h"
#include "platform/pm/pmwin.h"
#include "view/scrolldata.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace testsupport {

bool ScreenShowsRow(HWND hwndView, ULONG ulRow, const std::string& text)
{
    const auto* psd = static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
    QWidget* view = PmWidgetOfWindow(hwndView);
    if (!psd || !view)
        return false;
    const int cw = int(psd->lCharWidth);
    const int lh = int(psd->lLineHeight);
    // lVertPos is the row at the top: with lVertPos 100 and a line height of 16, row 103 starts at
    // y = 48. Rows not wholly inside the view count as not shown.
    const int y = (int(ulRow) - int(psd->lVertPos)) * lh;
    if (y < 0 || y + lh > view->height() || int(text.size()) * cw > view->width())
        return false;
    const QPoint origin = view->mapToGlobal(QPoint(0, y));
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, origin.x(), origin.y(), int(text.size()) * cw, lh)
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    for (size_t col = 0; col < text.size(); ++col) {
        // The cast keeps characters above 0x7F from becoming negative codes.
        const QImage glyph = PmGlyphCell(hwndView, static_cast<unsigned char>(text[col]))
                                 .convertToFormat(QImage::Format_RGB32);
        if (screen.copy(int(col) * cw, 0, cw, lh) != glyph)
            return false;
    }
    return true;
}

} // namespace testsupport
