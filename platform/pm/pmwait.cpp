// The painting wait: Qt runs without its user input, and only paints are handed out.
#include "platform/pm/pmwait.h"

#include "platform/pm/pmloop.h"
#include "platform/pm/pmpaintstate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace pm;

namespace {

// Paints handed out between two turns of Qt at most, so that a window that invalidates itself
// as it paints cannot hold the wait past its end.
constexpr int kPaintsPerTurn = 16;

} // namespace

BOOL WinWaitPainting(HAB hab, ULONG ulMs)
{
    Layer* layer = OnWindowThread() ? State() : nullptr;
    if (!layer) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ulMs));
        return FALSE;
    }
    const BOOL fGood = hab == layer->hab;
    const QDeadlineTimer deadline(qint64(ulMs), Qt::PreciseTimer);
    // The loop waits for events; this one comes at the end, when nothing else may.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    {
        const HoldPosted hold;
        while (!deadline.hasExpired() && !Ending()) {
            QMSG m;
            for (int i = 0; i < kPaintsPerTurn && State() && TakePaint(&m, false); ++i)
                WinDispatchMsg(hab, &m);
            if (!State())
                return fGood;
            wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
            // Keys and clicks stay with Qt; expose, ping and close requests do not.
            QCoreApplication::processEvents(
                QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    // The input held back becomes messages now, queued behind what was posted before it. The X
    // connection's event source counts only events not yet seen, not the input it set aside: a
    // wake-up makes it hand that over now rather than at the next event of the server (keys
    // typed during a connect went to the failure's box that way).
    if (State()) {
        if (auto* d = QAbstractEventDispatcher::instance())
            d->wakeUp();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return fGood;
}
