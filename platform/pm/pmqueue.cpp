// Anchor block, message queue and message dispatch: WinInitialize .. WinTerminate, WinPostMsg,
// WinGetMsg, WinPeekMsg, WinDispatchMsg, WinSendMsg.
#include "platform/dos/dosidle.h"
#include "platform/pm/pmdisplay.h"
#include "platform/pm/pmextend.h"
#include "platform/pm/pmloop.h"
#include "platform/pm/pmps.h"
#include "platform/pm/pmsignal.h"
#include "platform/pm/pmstate.h"
#include "platform/pm/pmwait.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QStyle>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace pm {

namespace {

std::unique_ptr<Layer> g_layer;
std::atomic<std::thread::id> g_windowThread {};
HAB g_nextHab = 0;
QApplication* g_app = nullptr;
QElapsedTimer g_clock;
// Last time Qt had a chance to run during a stream of posted messages.
qint64 g_lastQtRun = 0;

std::atomic<bool> g_started { false };

// Qt keeps pointers to argc and argv for the life of the application; the name becomes the
// application's name, which the desktop shows.
int g_argc = 1;
std::string g_argv0;
char* g_argv[] = { nullptr, nullptr };

// Between two calls Qt runs at least this often, so that input and repaints do not starve
// while another thread floods the queue.
constexpr qint64 kQtRunIntervalMs = 4;

// Posted to the queue itself by PostQueueMark; taken out instead of handed to the program.
constexpr ULONG kQueueMark = LAYER_MSG_FIRST;

void RunQt(QEventLoop::ProcessEventsFlags flags)
{
    QCoreApplication::processEvents(flags);
    // No QApplication::exec runs, so deferred deletions would otherwise wait forever.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_lastQtRun = g_clock.elapsed();
}

// While the window thread waits on the device services (a network port connecting), the
// windows stay alive as during the break.
bool WaitTurn(int ms)
{
    if (!OnWindowThread() || !g_layer)
        return false;
    WinWaitPainting(g_layer->hab, ULONG(ms));
    return true;
}

// One message if there is one: a paint that has waited a display frame, then posted messages,
// then any paint.
bool NextMessage(QMSG* pqmsg, bool remove)
{
    if (TakePaint(pqmsg, true))
        return true;
    if (TakePosted(pqmsg, remove)) {
        if (remove)
            TranslateAccelerator(pqmsg);
        return true;
    }
    return TakePaint(pqmsg, false);
}

} // namespace

bool QueueEmpty()
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return q.msgs.empty();
}

bool TakePaint(QMSG* pqmsg, bool overdueOnly)
{
    for (auto& [hwnd, w] : g_layer->windows) {
        if (!w->destroying && (overdueOnly ? PaintOverdue(*w) : !w->invalid.isEmpty())) {
            PaintHandedOut(*w);
            *pqmsg = QMSG { hwnd, WM_PAINT, 0, 0, MsgTime(), { 0, 0 }, 0 };
            return true;
        }
    }
    return false;
}

bool TakePosted(QMSG* pqmsg, bool remove)
{
    PostQueue& q = Queue();
    for (;;) {
        {
            std::lock_guard lock(q.mutex);
            for (;;) {
                if (q.msgs.empty())
                    return false;
                const QMSG& m = q.msgs.front();
                if (m.hwnd != 0 && m.msg != WM_QUIT && !q.live.count(m.hwnd)) {
                    q.msgs.pop_front();
                    continue;
                }
                if (m.hwnd == 0 && m.msg == kQueueMark) {
                    q.msgs.pop_front();
                    break;
                }
                *pqmsg = m;
                if (remove)
                    q.msgs.pop_front();
                return true;
            }
        }
        // Outside the lock: the slot may post.
        if (const auto reached = Extensions().markReached)
            reached();
    }
}

bool TakePostedFor(HWND hwnd, ULONG msgFirst, ULONG msgLast, QMSG* pqmsg, bool remove)
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    for (auto it = q.msgs.begin(); it != q.msgs.end(); ++it) {
        if ((hwnd && it->hwnd != hwnd) || !q.live.count(it->hwnd))
            continue;
        if ((msgFirst || msgLast) && (it->msg < msgFirst || it->msg > msgLast))
            continue;
        *pqmsg = *it;
        if (remove)
            q.msgs.erase(it);
        return true;
    }
    return false;
}

PostQueue& Queue()
{
    static PostQueue q;
    return q;
}

std::string ProgramFileName()
{
    std::error_code ec;
    const std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).filename();
    return name.empty() ? std::string("pelmar") : name;
}

Layer* State()
{
    return g_layer.get();
}

bool OnWindowThread()
{
    // The thread test comes first: only the window thread may look at g_layer.
    return g_windowThread.load() == std::this_thread::get_id() && g_layer;
}

ULONG MsgTime()
{
    return ULONG(g_clock.elapsed());
}

void ForgetQueuedFor(HWND hwnd)
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    q.live.erase(hwnd);
    std::erase_if(q.msgs, [hwnd](const QMSG& m) { return m.hwnd == hwnd; });
}

void AllowPostsTo(HWND hwnd)
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    q.live.insert(hwnd);
}

} // namespace pm

using namespace pm;

HAB WinInitialize(ULONG)
{
    // Only one window system at a time, whichever thread asks.
    if (g_started.exchange(true))
        return 0;
    const DisplayProbe probe;
    if (!probe.available()) {
        g_started = false;
        return 0;
    }
    g_argv0 = ProgramFileName();
    g_argv[0] = g_argv0.data();
    g_app = new QApplication(g_argc, g_argv);
    QApplication::setQuitOnLastWindowClosed(false);
    WatchEndSignals();
    g_layer = std::make_unique<Layer>();
    g_layer->hab = ++g_nextHab;
    g_windowThread.store(std::this_thread::get_id());
    g_clock.start();
    g_lastQtRun = 0;
    RegisterSystemClasses(*g_layer);
    InstallNestedLoopPump();
    dosidle::SetTurn(WaitTurn);
    if (const auto started = Extensions().started)
        started();
    return g_layer->hab;
}

BOOL WinTerminate(HAB hab)
{
    if (!OnWindowThread() || hab != g_layer->hab)
        return FALSE;
    if (g_layer->hmq)
        WinDestroyMsgQueue(g_layer->hmq);
    // Windows left over are destroyed here so that none outlives its application object.
    while (!g_layer->windows.empty()) {
        HWND top = g_layer->windows.begin()->first;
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
    EndPainting();
    ClearResources();
    delete g_app;
    g_app = nullptr;
    delete g_layer->scrollStyle;
    g_layer.reset();
    g_windowThread.store(std::thread::id {});
    g_started = false;
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND)
{
    return OnWindowThread() ? g_layer->hab : 0;
}

HMQ WinCreateMsgQueue(HAB hab, LONG)
{
    if (!OnWindowThread() || hab != g_layer->hab || g_layer->hmq)
        return 0;
    PostQueue& q = Queue();
    {
        std::lock_guard lock(q.mutex);
        q.open = true;
        q.msgs.clear();
        q.dispatcher = QAbstractEventDispatcher::instance();
    }
    g_layer->hmq = g_layer->hab;
    return g_layer->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    if (!OnWindowThread() || !hmq || hmq != g_layer->hmq)
        return FALSE;
    PostQueue& q = Queue();
    {
        std::lock_guard lock(q.mutex);
        q.open = false;
        q.msgs.clear();
        q.dispatcher = nullptr;
    }
    g_layer->hmq = 0;
    return TRUE;
}

namespace pm {

namespace {

BOOL Post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const bool windowThread = g_windowThread.load() == std::this_thread::get_id();
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    if (!q.open)
        return FALSE;
    if (hwnd == 0 ? !windowThread : !q.live.count(hwnd))
        return FALSE;
    const bool wasEmpty = q.msgs.empty();
    q.msgs.push_back(QMSG { hwnd, msg, mp1, mp2, 0, { 0, 0 }, 0 });
    // A waiting window thread needs one wake-up; while the queue is not empty it will not wait.
    if (wasEmpty && q.dispatcher)
        q.dispatcher->wakeUp();
    return TRUE;
}

} // namespace

BOOL PostQueueMark()
{
    return OnWindowThread() ? Post(0, kQueueMark, 0, 0) : FALSE;
}

} // namespace pm

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return msg >= LAYER_MSG_FIRST ? FALSE : Post(hwnd, msg, mp1, mp2);
}

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND, ULONG, ULONG)
{
    if (!OnWindowThread() || hab != g_layer->hab || !g_layer->hmq || !pqmsg)
        return FALSE;
    for (;;) {
        if (g_clock.elapsed() - g_lastQtRun >= kQtRunIntervalMs)
            RunQt(QEventLoop::AllEvents);
        if (!g_layer)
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
            if (!g_layer || !g_layer->hmq)
                return FALSE;
            if (!QueueEmpty())
                continue;
        }
        RunQt(QEventLoop::WaitForMoreEvents);
    }
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl)
{
    if (!OnWindowThread() || hab != g_layer->hab || !g_layer->hmq || !pqmsg)
        return FALSE;
    if (hwndFilter || msgFirst || msgLast) {
        if (!TakePostedFor(hwndFilter, msgFirst, msgLast, pqmsg, fl & PM_REMOVE))
            return FALSE;
        pqmsg->time = MsgTime();
        return TRUE;
    }
    RunQt(QEventLoop::AllEvents);
    if (!g_layer || !NextMessage(pqmsg, fl & PM_REMOVE))
        return FALSE;
    pqmsg->time = MsgTime();
    return TRUE;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg)
{
    if (!pqmsg || pqmsg->hwnd == 0)
        return 0;
    return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (!OnWindowThread())
        return 0;
    Window* w = Find(hwnd);
    if (!w || !w->pfnProc)
        return 0;
    // The procedure may destroy the window: the record is not touched after the call.
    return w->pfnProc(hwnd, msg, mp1, mp2);
}
