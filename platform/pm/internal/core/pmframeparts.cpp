// The frame as the rest of the layer finds it: the frame a window belongs to, its client, and
// its accelerator table, which the message loop applies to each key before it hands it out.
#include "platform/pm/internal/core/pmframeparts.h"

#include "platform/pm/internal/core/pmreslookup.h"

namespace pm {

namespace {

ULONG FrameAccelTable(const Window& frame)
{
    const auto* data = dynamic_cast<const FrameData*>(frame.data.get());
    return data ? data->idAccelTable : 0;
}

} // namespace

HWND FrameClient(const Window& frame)
{
    return WinWindowFromID(frame.hwnd, FID_CLIENT);
}

Window* FrameOf(HWND hwnd)
{
    for (Window* w = Find(hwnd); w; w = Find(w->hwndParent))
        if (w->desc == &kFrameClass)
            return w;
    return nullptr;
}

bool TranslateAccelerator(QMSG* pqmsg)
{
    if (pqmsg->msg != WM_CHAR)
        return false;
    const Window* frame = FrameOf(pqmsg->hwnd);
    const ULONG idTable = frame ? FrameAccelTable(*frame) : 0;
    if (!idTable)
        return false;
    const ACCELRES* a = MatchAccelerator(
        idTable, SHORT1FROMMP(pqmsg->mp1), SHORT1FROMMP(pqmsg->mp2), SHORT2FROMMP(pqmsg->mp2));
    if (!a)
        return false;
    const HWND hwndClient = FrameClient(*frame);
    pqmsg->hwnd = hwndClient ? hwndClient : frame->hwnd;
    pqmsg->msg = WM_COMMAND;
    pqmsg->mp1 = MPFROMSHORT(a->cmd);
    pqmsg->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
    return true;
}

} // namespace pm
