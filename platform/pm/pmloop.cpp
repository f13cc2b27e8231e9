// The pump that keeps the program's messages flowing while a nested Qt loop (a message box, a
// dialog) runs on the window thread.
#include "platform/pm/pmloop.h"

#include "platform/pm/pmdialog.h"
#include "platform/pm/pmstate.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

namespace pm {

namespace {

// Posted messages are dispatched for this long at a time; then Qt has its turn (timers,
// input, repaints), or a flood of posts would starve it.
constexpr qint64 kSliceMs = 4;

// Painting waits under way (HoldPosted).
int g_cHolds = 0;
// Set by EndNestedLoops, cleared when the window system starts again.
bool g_fEnding = false;

bool QuitIsNext()
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return !q.msgs.empty() && q.msgs.front().msg == WM_QUIT;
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
            TranslateAccelerator(&m);
            WinDispatchMsg(layer->hab, &m);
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

HoldPosted::HoldPosted()
{
    ++g_cHolds;
}

HoldPosted::~HoldPosted()
{
    --g_cHolds;
}

void EndNestedLoops()
{
    Layer* layer = State();
    if (!layer)
        return;
    g_fEnding = true;
    std::vector<HWND> running;
    for (auto& [hwnd, w] : layer->windows)
        if (const DialogData* data = DialogOf(hwnd); data && data->run)
            running.push_back(hwnd);
    for (HWND hwnd : running) {
        // The dialog's own cancel first, as Esc gives it; one that does not end on it is ended.
        WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        if (const DialogData* data = DialogOf(hwnd); data && data->run
            && data->run->result == DID_ERROR)
            WinDismissDlg(hwnd, DID_CANCEL);
    }
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            box->reject();
}

bool Ending()
{
    return g_fEnding && State();
}

void InstallNestedLoopPump()
{
    g_fEnding = false;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        QCoreApplication::instance(), [] { PumpSlice(); });
}

} // namespace pm
