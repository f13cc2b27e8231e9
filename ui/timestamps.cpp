// Switching the time stamps' gutter.
#include "ui/timestamps.h"

#include "platform/pm/pmwin.h"
#include "profile/profileextras.h"
#include "view/scrolldata.h"
#include "view/terminalview.h"
#include "view/viewgutter.h"

#include <algorithm>

void ShowTimeStamps(PAPPDATA pAppData, BOOL fShow)
{
    pAppData->fTimeStamps = fShow ? 1 : 0;
    const auto* psd
        = static_cast<const ScrollData*>(WinQueryWindowPtr(pAppData->hwndClient, QWL_USER));
    // Measured before the switch, since only the difference counts; without ScrollData the change
    // is 0 and the frame keeps its size, though the choice is still saved.
    const LONG cxBefore = psd ? GutterWidth(psd) : 0;
    ShowTimeStampGutter(pAppData->hwndClient, fShow);
    const LONG cxChange = psd ? GutterWidth(psd) - cxBefore : 0;
    SWP swp;
    if (cxChange != 0 && WinQueryWindowPos(pAppData->hwndFrame, &swp)) {
        LONG cx = swp.cx + cxChange;
        // With cxMax 800, a frame of 760 gaining a gutter of 100 grows to 800, not 860; a cxMax of
        // 0 sets no limit.
        if (const LONG cxMax = WinQuerySysValue(HWND_DESKTOP, SV_CXFULLSCREEN); cxMax > 0)
            cx = std::min(cx, cxMax);
        if (cx > 0 && cx != swp.cx)
            WinSetWindowPos(pAppData->hwndFrame, 0, 0, 0, cx, swp.cy, SWP_SIZE);
    }
    SaveProfileString(pAppData, KEY_TIMESTAMPS, fShow ? "1" : "0");
}
