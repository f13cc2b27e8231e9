// The pump that keeps the program's messages flowing while a nested Qt loop (a message box, a
// dialog) runs on the window thread.
#include "platform/pm/pmloop.h"

#include "platform/pm/pmstate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace pm {

namespace {

bool QuitIsNext()
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return !q.msgs.empty() && q.msgs.front().hwnd == 0 && q.msgs.front().msg == WM_QUIT;
}

// Runs posted messages and paints while a nested Qt loop waits.
void DispatchForNestedLoop()
{
    Layer* layer = State();
    if (!layer || layer->nestedLoops == 0)
        return;
    QMSG m;
    // WM_QUIT stays queued for the main loop, and so does everything behind it.
    while (!QuitIsNext() && TakePosted(&m, true)) {
        TranslateAccelerator(&m);
        WinDispatchMsg(layer->hab, &m);
        layer = State();
        if (!layer)
            return;
    }
    // One round of paints; a window that stays invalid waits for the next round.
    std::vector<HWND> invalid;
    for (auto& [hwnd, w] : layer->windows)
        if (!w->invalid.isEmpty())
            invalid.push_back(hwnd);
    for (HWND hwnd : invalid)
        WinSendMsg(hwnd, WM_PAINT, 0, 0);
}

} // namespace

NestedLoop::NestedLoop()
{
    ++State()->nestedLoops;
    // Messages that were already queued when the loop started produce no wake-up of their own.
    if (auto* d = QAbstractEventDispatcher::instance())
        d->wakeUp();
}

NestedLoop::~NestedLoop()
{
    // The window system may have ended inside the loop.
    if (Layer* layer = State())
        --layer->nestedLoops;
}

void InstallNestedLoopPump()
{
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        QCoreApplication::instance(), [] { DispatchForNestedLoop(); });
}

} // namespace pm
