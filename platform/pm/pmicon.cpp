/*
 * Draws an icon resource, rows of text with one palette character per pixel, into a pixmap. The
 * image starts out transparent and only characters that name a palette index are painted, so other
 * characters and short or null rows stay see-through.
 */
#include "platform/pm/pmicon.h"

#include <QImage>

namespace pm {

namespace {

// The palette index of one pixel character, or -1 for a transparent one.
int PaletteIndex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

QPixmap IconPixmap(const ICONRES& res)
{
    QImage image(int(res.cx), int(res.cy), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (ULONG y = 0; y < res.cy; ++y) {
        PCSZ row = res.ppszRows[y];
        for (ULONG x = 0; row && x < res.cx && row[x]; ++x) {
            const int index = PaletteIndex(row[x]);
            // The palette's top byte is replaced by full opacity: 0x00123456 becomes 0xFF123456.
            if (index >= 0)
                image.setPixel(int(x), int(y), 0xFF000000u | (res.pPalette[index] & 0xFFFFFFu));
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace pm
