// The context menu over the view and the text commands.
#include "ui/contextmenu.h"

#include "platform/pm/pmclip.h"
#include "platform/pm/pmmenu.h"
#include "platform/pm/pmwin.h"
#include "serial/linkstate.h"
#include "ui/commands.h"
#include "ui/findbar.h"
#include "ui/paste.h"
#include "ui/record.h"
#include "ui/savelog.h"
#include "ui/sendfile.h"
#include "view/logbuffer.h"
#include "view/selection.h"
#include "view/viewgutter.h"
#include "view/viewjump.h"

namespace {

// Loaded at the first opening and kept for later ones; 0 also after a failed load, so that the
// next opening tries again.
HWND g_hwndMenu = 0;
HWND g_hwndMenuOwner = 0; // the view the menu was loaded for

// The view's scroll data hangs on its window; callers handle a null pointer by doing nothing.
PSCROLLDATA ViewData(PAPPDATA pAppData)
{
    return static_cast<PSCROLLDATA>(WinQueryWindowPtr(pAppData->hwndClient, QWL_USER));
}

// The items follow the state of the moment; each row of the menu that changes is one line here.
// FALSE when the menu is gone (with the window it was loaded for).
BOOL UpdateItems(PAPPDATA pAppData, HWND hwndMenu)
{
    LOGPOS posFrom;
    LOGPOS posTo;
    // The first call doubles as the test of whether the menu still exists; its result is what the
    // function returns. Copy is enabled exactly when there is a selection, and the positions
    // themselves are not used.
    const BOOL fThere = WinEnableMenuItem(hwndMenu, IDM_COPY, SelectionRange(&posFrom, &posTo));
    WinSetMenuItemText(
        hwndMenu, IDM_RECORD, Recording() ? "Stop ~Recording" : "~Record to File...");
    WinSetMenuItemText(
        hwndMenu, IDM_SENDFILE, SendingFile() ? "Stop Sending ~File" : "Send ~File...");
    WinCheckMenuItem(hwndMenu, IDM_STATUSLINE, pAppData->fStatusLine);
    WinCheckMenuItem(hwndMenu, IDM_TIMESTAMPS, pAppData->fTimeStamps);
    // Read once, so that both items judge the same state. In a state that is neither Connected nor
    // Disconnected, both are enabled.
    const LinkState state = QueryLinkState(pAppData);
    WinEnableMenuItem(hwndMenu, IDM_DISCONNECT, state != LinkState::Disconnected);
    WinEnableMenuItem(hwndMenu, IDM_CONNECT, state != LinkState::Connected);
    return fThere;
}

} // namespace

HWND ContextMenu()
{
    return g_hwndMenu;
}

void ShowContextMenu(PAPPDATA pAppData, SHORT x, SHORT y)
{
    // The order matters: the items are updated only in a menu that was loaded for this very view.
    // A failed update means that the menu is gone, and it is loaded anew.
    if (!g_hwndMenu || g_hwndMenuOwner != pAppData->hwndClient
        || !UpdateItems(pAppData, g_hwndMenu)) {
        g_hwndMenu = WinLoadMenu(pAppData->hwndClient, 0, ID_CONTEXT_MENU);
        g_hwndMenuOwner = pAppData->hwndClient;
        if (!g_hwndMenu || !UpdateItems(pAppData, g_hwndMenu))
            return;
    }
    WinPopupMenu(pAppData->hwndClient, pAppData->hwndClient, g_hwndMenu, x, y, 0, 0);
}

void ShowContextMenuAtCursor(PAPPDATA pAppData)
{
    const PSCROLLDATA psd = ViewData(pAppData);
    if (!psd)
        return;
    const LogCursor cursor = QueryLogCursor();
    // Made signed before subtracting, so that a cursor above or left of the visible part gives a
    // negative number and fails the range test below.
    const LONG lRow = LONG(cursor.ulRow) - psd->lVertPos;
    const LONG lCol = LONG(cursor.ulCol) - psd->lHorzPos;
    // PM's y counts from the bottom edge: the view's top row is the highest y.
    const LONG yTop = LONG(psd->usClientHeight) - 1;
    // The view's top-left corner, kept when the cursor's cell is out of sight.
    LONG x = 0;
    LONG y = yTop;
    if (lRow >= 0 && lRow < psd->lVisibleRows && lCol >= 0 && lCol < psd->lVisibleCols) {
        x = GutterWidth(psd) + lCol * psd->lCharWidth;
        // One row more than the cursor's, to reach the cell's lower edge: with a height of 400 and
        // lines of 16, row 2 gives 399 - 48 = 351.
        y = yTop - (lRow + 1) * psd->lLineHeight;
    }
    ShowContextMenu(pAppData, SHORT(x), SHORT(y));
}

// The result says whether the id was handled, not whether the command succeeded; it is also false,
// for any id, while the view has no data.
bool TextCommand(PAPPDATA pAppData, USHORT id)
{
    PSCROLLDATA psd = ViewData(pAppData);
    if (!psd)
        return false;
    switch (id) {
    case IDM_COPY: {
        LOGPOS posFrom;
        LOGPOS posTo;
        // Without a selection the clipboard keeps what it has, and the command still counts as
        // handled.
        if (SelectionRange(&posFrom, &posTo))
            WinSetClipbrdText(pAppData->hab, CLIPBRD_CLIPBOARD, SelectionText(psd));
        return true;
    }
    case IDM_PASTE:
        PasteText(pAppData, CLIPBRD_CLIPBOARD);
        return true;
    case IDM_SELECTALL:
        SelectAll(psd);
        return true;
    case IDM_FIND:
        OpenFindBar(pAppData);
        return true;
    case IDM_CLEARLOG:
        ClearLogAndView(psd);
        return true;
    case IDM_SAVELOG:
        SaveLogAs(pAppData);
        return true;
    case IDM_RECORD:
        // One id serves both directions; the same query chooses the item's text in UpdateItems, so
        // the two must stay in step.
        if (Recording())
            StopRecordingByUser(pAppData);
        else
            RecordToFile(pAppData);
        return true;
    default:
        return false;
    }
}
