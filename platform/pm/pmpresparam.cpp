// Presentation parameters: each window's own values, inheritance along the owner chain, and the
// notices of a change.
#include "platform/pm/internal/core/pmpresstore.h"

#include "platform/pm/internal/core/pmtable.h"

#include <cstddef>
#include <cstring>

namespace pm {

namespace {

// The window a window inherits from: its owner, or its parent when it has none. A dialog
// inherits from nobody: it sets the look of its controls, and its owner is there for modality
// and stacking only (the terminal's font would otherwise become the dialog's).
Window* Source(const Window& w)
{
    if (w.desc->ownLook)
        return nullptr;
    const HWND hwnd = w.hwndOwner ? w.hwndOwner : w.hwndParent;
    return hwnd > HWND_BOTTOM ? Find(hwnd) : nullptr;
}

void Notify(Window& w, ULONG id)
{
    const HWND hwnd = w.hwnd;
    if (w.desc->presParamChanged)
        w.desc->presParamChanged(w, id);
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
    // Any window may go while it is told, so the heirs are looked up afresh.
    const Window* self = Find(hwnd);
    if (!self)
        return;
    std::vector<HWND> heirs;
    for (auto& [h, other] : State()->windows)
        if (!other->destroying && Source(*other) == self && !other->presParams.count(id))
            heirs.push_back(h);
    for (HWND heir : heirs)
        if (Window* next = Find(heir))
            Notify(*next, id);
}

const std::string* Lookup(const Window& w, ULONG id1, ULONG id2, ULONG* pulFound, bool search)
{
    for (const Window* at = &w; at; at = search ? Source(*at) : nullptr) {
        for (ULONG id : { id1, id2 }) {
            if (id == 0)
                continue;
            auto it = at->presParams.find(id);
            if (it != at->presParams.end()) {
                *pulFound = id;
                return &it->second;
            }
        }
    }
    return nullptr;
}

} // namespace

std::optional<std::string> FindPresParam(HWND hwnd, ULONG id)
{
    Window* w = Find(hwnd);
    ULONG found = 0;
    const std::string* value = w ? Lookup(*w, id, 0, &found, true) : nullptr;
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

bool LoadPresParams(Window& w, const PRESPARAMS* pPresParams)
{
    const auto* pb = reinterpret_cast<const BYTE*>(pPresParams->aparam);
    const BYTE* const pbEnd = pb + pPresParams->cb;
    constexpr size_t kHeader = offsetof(PARAM, ab);
    while (pb < pbEnd) {
        if (size_t(pbEnd - pb) < kHeader)
            return false;
        ULONG id;
        ULONG cb;
        std::memcpy(&id, pb, sizeof id);
        std::memcpy(&cb, pb + sizeof id, sizeof cb);
        if (cb > size_t(pbEnd - pb) - kHeader)
            return false;
        w.presParams[id].assign(reinterpret_cast<const char*>(pb + kHeader), cb);
        pb += kHeader + cb;
    }
    return true;
}

} // namespace pm

using namespace pm;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || id == 0 || cbParam == 0 || !pbParam)
        return FALSE;
    w->presParams[id].assign(static_cast<const char*>(pbParam), cbParam);
    Notify(*w, id);
    return TRUE;
}

ULONG WinQueryPresParam(
    HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || !pbBuf)
        return 0;
    ULONG found = 0;
    const std::string* value = Lookup(*w, id1, id2, &found, !(fs & QPP_NOSEARCH));
    if (!value)
        return 0;
    const ULONG cb = std::min<ULONG>(cbBuf, ULONG(value->size()));
    std::memcpy(pbBuf, value->data(), cb);
    if (pulId)
        *pulId = found;
    return cb;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || !w->presParams.erase(id))
        return FALSE;
    Notify(*w, id);
    return TRUE;
}
