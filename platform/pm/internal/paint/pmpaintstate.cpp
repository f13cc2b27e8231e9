// Invalid regions and the paints that are due.
#include "platform/pm/internal/paint/pmpaintstate.h"

namespace pm {

namespace {

// A window is painted at least once per display frame, however many posts wait.
constexpr ULONG kFrameMs = 16;

} // namespace

void Invalidate(Window& w, const QRegion& region)
{
    if (region.isEmpty())
        return;
    if (!w.desc->paintedByProgram) {
        if (w.widget)
            w.widget->update(region);
        return;
    }
    if (w.invalid.isEmpty())
        w.msInvalidSince = MsgTime();
    w.invalid += region;
}

void SetInvalid(Window& w, QRegion region)
{
    if (w.invalid.isEmpty() && !region.isEmpty())
        w.msInvalidSince = MsgTime();
    w.invalid = std::move(region);
}

bool PaintOverdue(const Window& w)
{
    return !w.invalid.isEmpty() && MsgTime() - w.msInvalidSince >= kFrameMs;
}

void PaintHandedOut(Window& w)
{
    w.msInvalidSince = MsgTime();
}

bool TakePaint(QMSG* pqmsg, bool overdueOnly)
{
    for (auto& [hwnd, w] : State()->windows) {
        if (!w->destroying && (overdueOnly ? PaintOverdue(*w) : !w->invalid.isEmpty())) {
            PaintHandedOut(*w);
            *pqmsg = QMSG { hwnd, WM_PAINT, 0, 0, MsgTime(), { 0, 0 }, 0 };
            return true;
        }
    }
    return false;
}

} // namespace pm
