// WinStartTimer and WinStopTimer over QTimer. A timer is a child of its window's widget, so it
// goes when the window does; its WM_TIMER travels through the posted-message queue.
#include "platform/pm/pmtimer.h"

#include "platform/pm/internal/core/pmposted.h"
#include "platform/pm/internal/core/pmtable.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <map>
#include <utility>

namespace pm {

namespace {

using TimerKey = std::pair<HWND, ULONG>;

// Window thread only. A timer whose window has gone leaves a null pointer behind.
std::map<TimerKey, QPointer<QTimer>> g_timers;

bool IsTimerMessage(const QMSG& m, const TimerKey& key)
{
    return m.hwnd == key.first && m.msg == WM_TIMER && m.mp1 == MPARAM(key.second);
}

bool WindowLives(HWND hwnd)
{
    const Window* w = Find(hwnd);
    return w && !w->destroying && w->widget;
}

// Posts the timer's WM_TIMER unless one is still waiting to be dispatched. A destroyed window's
// widget, and its timers with it, are deleted only when Qt gets round to it.
void Tick(QTimer* pTimer, const TimerKey& key)
{
    if (!WindowLives(key.first)) {
        pTimer->stop();
        return;
    }
    if (AnyQueued([&](const QMSG& m) { return IsTimerMessage(m, key); }))
        return;
    WinPostMsg(key.first, WM_TIMER, MPARAM(key.second), 0);
}

bool ValidCall(HAB hab)
{
    return OnWindowThread() && hab == State()->hab;
}

} // namespace

} // namespace pm

using namespace pm;

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout)
{
    if (!ValidCall(hab) || !WindowLives(hwnd) || idTimer == 0)
        return 0;
    std::erase_if(g_timers, [](const auto& entry) { return entry.second.isNull(); });
    const TimerKey key { hwnd, idTimer };
    QPointer<QTimer>& timer = g_timers[key];
    if (!timer) {
        timer = new QTimer(WidgetOf(hwnd));
        QObject::connect(
            timer, &QTimer::timeout, [pTimer = timer.data(), key] { Tick(pTimer, key); });
    }
    // An interval of 0 would post again each time the last one was dispatched.
    timer->start(int(std::clamp<ULONG>(dtTimeout, 1, 0x7FFFFFFF)));
    return idTimer;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer)
{
    if (!ValidCall(hab))
        return FALSE;
    const auto it = g_timers.find({ hwnd, idTimer });
    if (it == g_timers.end())
        return FALSE;
    delete it->second.data();
    g_timers.erase(it);
    if (!WindowLives(hwnd))
        return FALSE; // the timer had ended with its window
    DropQueued([&](const QMSG& m) { return IsTimerMessage(m, { hwnd, idTimer }); });
    return TRUE;
}
