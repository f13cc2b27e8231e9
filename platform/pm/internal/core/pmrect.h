// PM and Qt coordinates. PM counts y upwards from the bottom edge of a window, Qt downwards from
// the top edge; PM rectangles include their left and bottom edge and exclude the right and top
// edge. Every conversion between the two goes through these. Internal to platform/pm.
#pragma once

#include "platform/os2def.h"

#include <QPoint>
#include <QRect>
#include <QRegion>

namespace pm {

// The Qt rectangle of a PM rectangle in a window of the given height.
inline QRect QtRect(const RECTL& rcl, int height)
{
    return QRect(
        QPoint(rcl.xLeft, height - rcl.yTop), QPoint(rcl.xRight - 1, height - rcl.yBottom - 1));
}

// The PM rectangle of a Qt rectangle in a window of the given height.
inline RECTL PmRect(const QRect& r, int height)
{
    return RECTL { r.left(), height - 1 - r.bottom(), r.right() + 1, height - r.top() };
}

// A point on the lines between pixels (a text baseline, an origin): PM y counts the lines
// below it, Qt y the lines above it.
inline QPoint QtPoint(const POINTL& ptl, int height)
{
    return QPoint(ptl.x, height - ptl.y);
}

inline POINTL PmPoint(const QPoint& p, int height)
{
    return POINTL { p.x(), height - p.y() };
}

// A PM displacement (dy upwards) as a Qt one.
inline QPoint QtOffset(LONG dx, LONG dy)
{
    return QPoint(dx, -dy);
}

// The bounding rectangle of a region, in PM coordinates.
inline RECTL PmBoundingRect(const QRegion& region, int height)
{
    return region.isEmpty() ? RECTL { 0, 0, 0, 0 } : PmRect(region.boundingRect(), height);
}

} // namespace pm
