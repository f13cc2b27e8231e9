// The Qt side of the windows, for the layer's own tests.
#include "seams/pmqt.h"

#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/paint/pmcanvas.h"
#include "platform/pm/internal/paint/pmclient.h"
#include "platform/pm/internal/paint/pmfont.h"
#include "platform/pm/internal/paint/pmglyphs.h"

#include <QPainter>

using namespace pm;

// Finds the widget or canvas behind a window handle, or the handle behind a widget, and copies
// pixels out for tests. Off the window thread each function returns its null result without a
// lookup.
QWidget* PmWidgetOfWindow(HWND hwnd)
{
    return OnWindowThread() ? WidgetOf(hwnd) : nullptr;
}

HWND PmHwndOfWidget(const QWidget* w)
{
    return OnWindowThread() ? HwndOfWidget(w) : 0;
}

QImage PmWindowPixels(HWND hwnd)
{
    Canvas* canvas = OnWindowThread() ? CanvasOf(hwnd) : nullptr;
    return canvas ? canvas->snapshot() : QImage();
}

QImage PmGlyphCell(HWND hwnd, unsigned char byte)
{
    Canvas* canvas = OnWindowThread() ? CanvasOf(hwnd) : nullptr;
    if (!canvas)
        return QImage();
    const auto glyphs
        = GlyphSet::Get(FontOfWindow(hwnd), canvas->devicePixelRatio(), canvas->foreground());
    const QImage glyph = glyphs->cellImage(byte);
    QImage cell(glyph.size(), QImage::Format_RGB32);
    // Set before the painter starts, so that both images share one scale: at ratio 2, a glyph 16
    // pixels wide covers 8 units and fills the cell exactly.
    cell.setDevicePixelRatio(glyph.devicePixelRatio());
    cell.fill(canvas->background());
    QPainter p(&cell);
    p.drawImage(QPoint(0, 0), glyph);
    return cell;
}
