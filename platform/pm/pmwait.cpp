// The painting wait: Qt runs without its user input, and only paints are handed out.
#include "platform/pm/pmwait.h"

#include "platform/pm/internal/core/pmloop.h"
#include "platform/pm/internal/core/pmsignal.h"
#include "platform/pm/internal/paint/pmpaintstate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace pm;

namespace {

// Paints handed out between two turns of Qt at most, so that a window that invalidates itself
// as it paints cannot hold the wait past its end.
constexpr int kPaintsPerTurn = 16;

// Holds the input that the window system hands to the program's windows while the wait runs,
// and hands it to them, in its order, when the wait ends. F3 alone, the exit key, is not held:
// it ends the program at once, as an end signal does, so that a connect that waits for a
// server that does not answer does not hold it.
class HeldInput : public QObject {
public:
    HeldInput() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldInput() override
    {
        if (auto* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    // Hands the input held to its windows; those that have gone meanwhile lose theirs.
    void Release()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        std::vector<Held> held = std::exchange(m_held, {});
        for (Held& h : held)
            if (h.window && State())
                QCoreApplication::sendEvent(h.window, h.event.get());
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // The input as the window system reports it arrives at a window first; what widgets get
        // follows from it, and comes again when it is handed over.
        if (!event->isInputEvent() || !receiver->isWindowType())
            return false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F3 && !key->isAutoRepeat()
                && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                m_fEndKey = true;
                EndProgram();
                return true;
            }
        }
        // Its release too: the window that gets the rest never saw the key go down.
        if (m_fEndKey && event->type() == QEvent::KeyRelease
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3)
            return true;
        m_held.push_back({ QPointer<QWindow>(static_cast<QWindow*>(receiver)),
            std::unique_ptr<QEvent>(event->clone()) });
        return true;
    }

private:
    struct Held {
        QPointer<QWindow> window;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> m_held;
    bool m_fEndKey = false;
};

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
    HeldInput input;
    {
        const HoldPosted hold;
        while (!deadline.hasExpired() && !Ending()) {
            QMSG m;
            for (int i = 0; i < kPaintsPerTurn && State() && TakePaint(&m, false); ++i)
                WinDispatchMsg(hab, &m);
            if (!State())
                return fGood;
            wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
            // Keys and clicks are held; expose, ping and close requests are not.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    if (State())
        input.Release();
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
