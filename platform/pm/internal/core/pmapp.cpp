// Starting and ending the window system: WinInitialize .. WinTerminate, the anchor block and the
// message queue's life.
#include "platform/pm/internal/core/pmapp.h"

#include "platform/internal/dosidle.h"
#include "platform/pm/internal/core/pmdisplay.h"
#include "platform/pm/internal/core/pmextend.h"
#include "platform/pm/internal/core/pmloop.h"
#include "platform/pm/internal/core/pmposted.h"
#include "platform/pm/internal/core/pmreslookup.h"
#include "platform/pm/internal/core/pmsignal.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/paint/pmfont.h"
#include "platform/pm/internal/paint/pmps.h"
#include "platform/pm/pmwait.h"
#include "platform/pm/pmwindow.h"

#include <QApplication>
#include <QStyle>

#include <atomic>
#include <cstdio>
#include <filesystem>

namespace pm {

namespace {

HAB g_nextHab = 0;
QApplication* g_app = nullptr;
std::atomic<bool> g_started { false };

// Qt keeps pointers to argc and argv for the life of the application; the name becomes the
// application's name, which the desktop shows. "-platform" passes the platforms chosen.
int g_argc = 3;
std::string g_argv0;
std::string g_platformOption = "-platform";
std::string g_platforms;
char* g_argv[] = { nullptr, nullptr, nullptr, nullptr };

// While the window thread waits on the device services (a network port connecting), the
// windows stay alive as during the break.
dosidle::Turn WaitTurn(int ms)
{
    Layer* layer = OnWindowThread() ? State() : nullptr;
    if (!layer)
        return dosidle::Turn::None;
    if (!Ending() && ms > 0)
        WinWaitPainting(layer->hab, ULONG(ms));
    return Ending() ? dosidle::Turn::Ending : dosidle::Turn::Painted;
}

} // namespace

std::string ProgramFileName()
{
    std::error_code ec;
    const std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).filename();
    return name.empty() ? std::string("pelmar") : name;
}

} // namespace pm

using namespace pm;

HAB WinInitialize(ULONG)
{
    // Only one window system at a time, whichever thread asks.
    if (g_started.exchange(true))
        return 0;
    const DisplayProbe probe;
    if (!probe.notice().empty())
        std::fprintf(stderr, "%s: %s\n", ProgramFileName().c_str(), probe.notice().c_str());
    if (!probe.available()) {
        g_started = false;
        return 0;
    }
    g_argv0 = ProgramFileName();
    g_platforms = probe.platforms();
    g_argc = 3;
    g_argv[0] = g_argv0.data();
    g_argv[1] = g_platformOption.data();
    g_argv[2] = g_platforms.data();
    g_argv[3] = nullptr;
    g_app = new QApplication(g_argc, g_argv);
    QApplication::setQuitOnLastWindowClosed(false);
    WatchEndSignals();
    Layer& layer = StartTable(++g_nextHab);
    RegisterSystemClasses(layer);
    StartMessageLoop();
    dosidle::SetTurn(WaitTurn);
    if (const auto started = Extensions().started)
        started();
    return layer.hab;
}

BOOL WinTerminate(HAB hab)
{
    Layer* layer = OnWindowThread() ? State() : nullptr;
    if (!layer || hab != layer->hab)
        return FALSE;
    if (layer->hmq)
        WinDestroyMsgQueue(layer->hmq);
    // Windows left over are destroyed here so that none outlives its application object.
    while (!layer->windows.empty()) {
        HWND top = layer->windows.begin()->first;
        while (Window* w = Find(top)) {
            if (!w->hwndParent || w->hwndParent <= HWND_BOTTOM || !Find(w->hwndParent))
                break;
            top = w->hwndParent;
        }
        WinDestroyWindow(top);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (const auto stopping = Extensions().stopping)
        stopping();
    ReleasePresSpaces();
    ClearGlyphCache();
    ForgetResolvedFonts();
    ClearResources();
    delete g_app;
    g_app = nullptr;
    delete layer->scrollStyle;
    EndTable();
    g_started = false;
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND)
{
    return OnWindowThread() ? State()->hab : 0;
}

HMQ WinCreateMsgQueue(HAB hab, LONG)
{
    Layer* layer = OnWindowThread() ? State() : nullptr;
    if (!layer || hab != layer->hab || layer->hmq)
        return 0;
    OpenQueue();
    layer->hmq = layer->hab;
    return layer->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    Layer* layer = OnWindowThread() ? State() : nullptr;
    if (!layer || !hmq || hmq != layer->hmq)
        return FALSE;
    CloseQueue();
    layer->hmq = 0;
    return TRUE;
}
