// What the screen of a real X server shows in the terminal view, read cell by cell against the
// view's own glyphs. For tests that run the program on Xvfb.
#pragma once

#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"
#include "view/scrolldata.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <string>
#include <vector>

namespace testsupport {

// Whether the screen shows texts[0] in log row lFirstRow, texts[1] in the row below it and so
// on, each from the log's column 0 and followed by blanks up to the row's end.
inline bool ScreenShowsRows(HWND hwndView, LONG lFirstRow, const std::vector<std::string>& texts)
{
    const auto* psd = static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER));
    QWidget* view = PmWidgetOfWindow(hwndView);
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, origin.x(), origin.y(), view->width(), view->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const int cw = int(psd->lCharWidth);
    const int lh = int(psd->lLineHeight);
    for (size_t i = 0; i < texts.size(); ++i) {
        const int y = (int(lFirstRow + LONG(i)) - int(psd->lVertPos)) * lh;
        if (psd->lHorzPos != 0 || y < 0 || y + lh > view->height())
            return false;
        for (int col = 0; col < int(psd->lVisibleCols); ++col) {
            const unsigned char byte
                = size_t(col) < texts[i].size() ? static_cast<unsigned char>(texts[i][col]) : ' ';
            const QImage cell = screen.copy(col * cw, y, cw, lh);
            const QImage glyph = PmGlyphCell(hwndView, byte).convertToFormat(QImage::Format_RGB32);
            if (cell != glyph)
                return false;
        }
    }
    return true;
}

} // namespace testsupport
