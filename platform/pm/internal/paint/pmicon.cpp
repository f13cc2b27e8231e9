/*
 * Builds a pixmap from an icon resource pixel by pixel, through an image format with alpha that
 * can hold transparency.
 */
#include "platform/pm/internal/paint/pmicon.h"

#include <QImage>

namespace pm {

QPixmap IconPixmap(const ICONRES& res)
{
    QImage image(int(res.cx), int(res.cy), QImage::Format_ARGB32);
    for (ULONG y = 0; y < res.cy; ++y)
        for (ULONG x = 0; x < res.cx; ++x)
            image.setPixel(int(x), int(y), PmQueryIconPixel(&res, x, y));
    return QPixmap::fromImage(image);
}

} // namespace pm
