// The terminal view's record: font metrics, visible size, scroll maxima and positions. One per
// view window, reached through the view's window word 0 (QWL_USER).
#pragma once

#include "base/appdata.h"

struct ScrollData {
    PAPPDATA pAppData; // the owning record; gives the log and the frame
    HWND hwndView;
    LONG lCharWidth; // average character width in pixels
    LONG lLineHeight; // height of one text row in pixels
    LONG lDescender; // baseline height above the bottom of a row
    LONG lVisibleRows; // usClientHeight / lLineHeight
    LONG lVisibleCols; // usClientWidth / lCharWidth
    LONG lHorzMax; // ulWidth - lVisibleCols, at least 0
    LONG lVertMax; // ulLines - lVisibleRows, at least 0
    LONG lHorzDelta; // latest horizontal step after clamping
    LONG lVertDelta; // latest vertical step after clamping
    LONG lHorzPos; // first visible column
    LONG lVertPos; // first visible row
    USHORT usClientWidth;
    USHORT usClientHeight;
    USHORT fsFontType; // FM_TYPE_FIXED for a fixed-pitch font
    BOOL fGutter; // each row shows its time stamp left of its text (view/viewgutter.h)
};
using PSCROLLDATA = ScrollData*;
