// The window system's test seams, installed into its extension points: the hooks of pmtest.h,
// the frame count and the probe (pmprobe.h).
#include "platform/pm/internal/core/pmextend.h"
#include "platform/pm/internal/core/pmtable.h"
#include "seams/pmprobe.h"
#include "seams/pmtest.h"

#include <map>

namespace {

// Puts a test's hooks and the probe behind the slots of pm::Extensions(), which a static
// initialiser fills. The setters store a hook in a global, and the function in the matching slot
// looks there at each call, so a hook can be changed at any time. The globals have no lock and
// rely on being used on the window thread alone.
PmMessageBoxHook g_boxHook;
PmAlarmHook g_alarmHook;
PmIdleHook g_idleHook;
PmShownHook g_shownHook;
PmStartedHook g_startedHook;
// Window handles are never reused, so a count never passes to another window.
std::map<HWND, int> g_screenUpdates;

// Each hook is copied before the call, so that it may replace itself.
bool MessageBox(
    HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle, ULONG* pulResult)
{
    // False leaves *pulResult unset and tells the caller that no hook has answered.
    if (!g_boxHook)
        return false;
    const PmMessageBoxHook hook = g_boxHook;
    *pulResult = hook(hwndOwner, pszText, pszCaption, idWindow, flStyle);
    return true;
}

bool Alarm(HWND hwndDesktop, ULONG rgfType)
{
    if (!g_alarmHook)
        return false;
    const PmAlarmHook hook = g_alarmHook;
    hook(hwndDesktop, rgfType);
    return true;
}

void Idle()
{
    if (g_idleHook) {
        const PmIdleHook hook = g_idleHook;
        hook();
    }
}

void Shown(HWND hwnd)
{
    if (g_shownHook) {
        const PmShownHook hook = g_shownHook;
        hook(hwnd);
    }
}

void Started()
{
    // The probe reads its environment variables here, before the hook runs, so variables that the
    // hook sets come too late for it.
    pmseams::StartProbe();
    if (g_startedHook) {
        const PmStartedHook hook = g_startedHook;
        hook();
    }
}

void FramePresented(HWND hwnd, std::string_view watched)
{
    // A window's first frame creates its entry at 0 and raises it to 1.
    ++g_screenUpdates[hwnd];
    pmseams::ProbeFramePresented(watched);
}

const bool g_installed = [] {
    pm::Extension& e = pm::Extensions();
    e.started = Started;
    e.stopping = pmseams::StopProbe;
    e.messageBox = MessageBox;
    e.alarm = Alarm;
    e.idle = Idle;
    e.shown = Shown;
    e.watchedText = pmseams::ProbeText;
    e.framePresented = FramePresented;
    e.markReached = pmseams::ProbeMarkReached;
    return true;
}();

} // namespace

void PmSetStartedHook(PmStartedHook hook)
{
    g_startedHook = std::move(hook);
}

void PmSetMessageBoxHook(PmMessageBoxHook hook)
{
    g_boxHook = std::move(hook);
}

void PmSetAlarmHook(PmAlarmHook hook)
{
    g_alarmHook = std::move(hook);
}

void PmSetIdleHook(PmIdleHook hook)
{
    g_idleHook = std::move(hook);
}

void PmSetShownHook(PmShownHook hook)
{
    g_shownHook = std::move(hook);
}

HWND PmQueryMainFrame()
{
    const pm::Layer* layer = pm::OnWindowThread() ? pm::State() : nullptr;
    // Gives 0 off the window thread, before there is a layer, and when no frame is left.
    return layer && !layer->frames.empty() ? layer->frames.front() : 0;
}

int PmQueryScreenUpdates(HWND hwnd)
{
    if (!pm::OnWindowThread())
        return 0;
    // Looked up with find, since the index operator would add an entry for each window asked
    // about.
    const auto it = g_screenUpdates.find(hwnd);
    return it == g_screenUpdates.end() ? 0 : it->second;
}
