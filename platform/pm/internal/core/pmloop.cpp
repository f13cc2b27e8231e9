// The message loop: WinGetMsg and WinPeekMsg, and the pump that keeps the program's messages
// flowing while a nested Qt loop (a message box, a dialog) runs on the window thread.
#include "platform/pm/internal/core/pmloop.h"

#include "platform/pm/internal/core/pmextend.h"
#include "platform/pm/internal/core/pmframeparts.h"
#include "platform/pm/internal/core/pmposted.h"
#include "platform/pm/internal/core/pmtable.h"
#include "platform/pm/internal/core/pmwidget.h"
#include "platform/pm/internal/paint/pmpaintstate.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <memory>
#include <vector>

namespace pm {

namespace {

// Between two calls Qt runs at least this often, so that input and repaints do not starve
// while another thread floods the queue.
constexpr ULONG kQtRunIntervalMs = 4;
// Posted messages are dispatched for this long at a time in a nested loop; then Qt has its
// turn (timers, input, repaints), or a flood of posts would starve it.
constexpr qint64 kSliceMs = 4;

// Last time Qt had a chance to run during a stream of posted messages.
ULONG g_lastQtRun = 0;
// Painting waits under way (HoldPosted).
int g_cHolds = 0;
// Set by MarkEnding, cleared when the window system starts again.
bool g_fEnding = false;

struct DialogRun {
    HWND hwndDlg;
    ULONG sequence; // the post whose handling opened the dialog, 0 for none
};
std::vector<DialogRun> g_dialogs;

// Hands a key to the innermost dialog when it was typed behind the message that opened it and
// waits for a window outside it. Returns whether it did (or dropped the message as the dialog's).
bool ToDialog(const QMSG& m)
{
    if (g_dialogs.empty() || m.msg != WM_CHAR)
        return false;
    const DialogRun& run = g_dialogs.back();
    const QEvent* event = InputEventOf(m);
    if (!event || !PostedAfter(m, run.sequence))
        return false;
    QWidget* dialog = WidgetOf(run.hwndDlg);
    QWidget* target = WidgetOf(m.hwnd);
    if (!dialog || !dialog->isVisible()
        || (target && (target == dialog || dialog->isAncestorOf(target))))
        return false;
    const std::unique_ptr<QEvent> copy(event->clone());
    QCoreApplication::sendEvent(dialog->focusWidget() ? dialog->focusWidget() : dialog, copy.get());
    return true;
}

// A key goes to the window that has the keyboard when the key is taken from the queue, not when
// it was typed: one typed behind a key whose handling moved the focus within the frame (the
// find bar's accelerator, both typed while a break held the input) follows the focus.
void FollowFocus(QMSG& m)
{
    if (m.msg != WM_CHAR || !InputEventOf(m))
        return;
    const auto* focus = qobject_cast<const PmWidget*>(QApplication::focusWidget());
    const QWidget* target = WidgetOf(m.hwnd);
    if (!focus || !target || focus->hwnd() == m.hwnd || focus->window() != target->window()
        || !qobject_cast<const PmWidget*>(target))
        return;
    m.hwnd = focus->hwnd();
}

void RunQt(QEventLoop::ProcessEventsFlags flags)
{
    QCoreApplication::processEvents(flags);
    // No QApplication::exec runs, so deferred deletions would otherwise wait forever.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_lastQtRun = MsgTime();
}

// One message if there is one: a paint that has waited a display frame, then posted messages,
// then any paint.
bool NextMessage(QMSG* pqmsg, bool remove)
{
    if (TakePaint(pqmsg, true))
        return true;
    while (TakePosted(pqmsg, remove)) {
        if (remove)
            FollowFocus(*pqmsg);
        if (remove && ToDialog(*pqmsg))
            continue;
        if (remove)
            TranslateAccelerator(pqmsg);
        return true;
    }
    return TakePaint(pqmsg, false);
}

// One slice of posted messages and paints, run each time the nested loop is about to wait.
void PumpSlice()
{
    Layer* layer = State();
    if (!layer || layer->nestedLoops == 0 || g_cHolds > 0)
        return;
    QElapsedTimer slice;
    slice.start();
    QMSG m;
    for (;;) {
        if (TakePaint(&m, true)) {
            WinDispatchMsg(layer->hab, &m);
        } else {
            // WM_QUIT stays queued for the main loop, and so does everything behind it.
            if (slice.elapsed() >= kSliceMs || QuitIsNext() || !TakePosted(&m, true))
                break;
            FollowFocus(m);
            if (!ToDialog(m)) {
                TranslateAccelerator(&m);
                WinDispatchMsg(layer->hab, &m);
            }
        }
        layer = State();
        if (!layer)
            return;
    }
    if (!QueueEmpty() && !QuitIsNext()) {
        // More is waiting: the loop must not block, only let Qt run once and come back.
        if (auto* d = QAbstractEventDispatcher::instance())
            d->wakeUp();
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

bool QueueReady(HAB hab, PQMSG pqmsg)
{
    const Layer* layer = OnWindowThread() ? State() : nullptr;
    return layer && hab == layer->hab && layer->hmq && pqmsg;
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

DialogInput::DialogInput(HWND hwndDlg)
{
    g_dialogs.push_back(DialogRun { hwndDlg, DispatchingSequence() });
}

DialogInput::~DialogInput()
{
    g_dialogs.pop_back();
}

HoldPosted::HoldPosted()
{
    ++g_cHolds;
}

HoldPosted::~HoldPosted()
{
    --g_cHolds;
}

void MarkEnding()
{
    g_fEnding = true;
}

bool Ending()
{
    return g_fEnding && State();
}

void StartMessageLoop()
{
    g_lastQtRun = 0;
    g_fEnding = false;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        QCoreApplication::instance(), [] { PumpSlice(); });
}

} // namespace pm

using namespace pm;

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND, ULONG, ULONG)
{
    if (!QueueReady(hab, pqmsg))
        return FALSE;
    for (;;) {
        if (MsgTime() - g_lastQtRun >= kQtRunIntervalMs)
            RunQt(QEventLoop::AllEvents);
        if (!State())
            return FALSE;
        if (NextMessage(pqmsg, true)) {
            pqmsg->time = MsgTime();
            // Posted to the queue itself or to a window (the exit command posts it to the
            // client), WM_QUIT ends the loop all the same.
            return pqmsg->msg != WM_QUIT;
        }
        if (const auto idle = Extensions().idle) {
            // It may post, destroy or even end the window system.
            idle();
            if (!State() || !State()->hmq)
                return FALSE;
            if (!QueueEmpty())
                continue;
        }
        RunQt(QEventLoop::WaitForMoreEvents);
    }
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl)
{
    if (!QueueReady(hab, pqmsg))
        return FALSE;
    if (hwndFilter || msgFirst || msgLast) {
        if (!TakePostedFor(hwndFilter, msgFirst, msgLast, pqmsg, fl & PM_REMOVE))
            return FALSE;
        pqmsg->time = MsgTime();
        return TRUE;
    }
    RunQt(QEventLoop::AllEvents);
    if (!State() || !NextMessage(pqmsg, fl & PM_REMOVE))
        return FALSE;
    pqmsg->time = MsgTime();
    return TRUE;
}
