// The frame window (WC_FRAME): a top-level Qt window with title, menu bar, icon, scroll bars and
// the client between them.
#include "platform/pm/cp437.h"
#include "platform/pm/pmres.h"
#include "platform/pm/pmstate.h"
#include "platform/pm/pmwidget.h"

namespace pm {

namespace {

MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT ScrollBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

void RegisterSystemClasses(Layer& layer)
{
    layer.classes[WC_FRAME] = WindowClass { WC_FRAME, FrameWndProc, 0, 4, WindowKind::Frame };
    layer.classes[WC_SCROLLBAR]
        = WindowClass { WC_SCROLLBAR, ScrollBarWndProc, 0, 4, WindowKind::ScrollBar };
}

bool BuildFrame(Window& w, const FRAMECDATA*)
{
    auto* widget = new PmWidget(w.hwnd, nullptr);
    w.widget = widget;
    FrameTextChanged(w);
    return true;
}

bool BuildScrollBar(Window&, Window*)
{
    return false;
}

void AttachClient(Window&, Window&)
{
}

void FrameTextChanged(Window& frame)
{
    if (frame.widget)
        frame.widget->setWindowTitle(Cp437ToText(frame.text));
}

void ClearResources()
{
}

bool TranslateAccelerator(QMSG*)
{
    return false;
}

} // namespace pm

BOOL PmAddMenu(const MENURES*)
{
    return FALSE;
}
BOOL PmAddAccelTable(const ACCELTABLERES*)
{
    return FALSE;
}
BOOL PmAddIcon(const ICONRES*)
{
    return FALSE;
}
