// The posted-message queue and the calls that hand a message to a window procedure: WinPostMsg,
// WinDispatchMsg, WinSendMsg.
#include "platform/pm/pmextend.h"
#include "platform/pm/pmpostqueue.h"
#include "platform/pm/pmtable.h"

#include <QAbstractEventDispatcher>

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace pm {

namespace {

// Posted to the queue itself by PostQueueMark; taken out instead of handed to the program.
constexpr ULONG kQueueMark = LAYER_MSG_FIRST;

// The mutex guards every field. The live set is not cleared when the queue opens or closes, so it
// does not depend on whether a queue is running.
struct PostQueue {
    std::mutex mutex;
    bool open = false;
    std::deque<QMSG> msgs;
    std::unordered_set<HWND> live; // handles WinPostMsg accepts
    QAbstractEventDispatcher* dispatcher = nullptr;
};

PostQueue& Queue()
{
    static PostQueue q;
    return q;
}

BOOL Post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const bool windowThread = IsWindowThread();
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    if (!q.open)
        return FALSE;
    // Handle 0 addresses the queue itself and is accepted from the window thread only; any other
    // handle must be in the live set, which can be checked from any thread under this lock.
    if (hwnd == 0 ? !windowThread : !q.live.count(hwnd))
        return FALSE;
    // Must be read before the push: three posts into an empty queue then cause one wake-up, not
    // three.
    const bool wasEmpty = q.msgs.empty();
    q.msgs.push_back(QMSG { hwnd, msg, mp1, mp2, 0, { 0, 0 }, 0 });
    // A waiting window thread needs one wake-up; while the queue is not empty it will not wait.
    if (wasEmpty && q.dispatcher)
        q.dispatcher->wakeUp();
    return TRUE;
}

} // namespace

void OpenQueue()
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    q.open = true;
    q.msgs.clear();
    q.dispatcher = QAbstractEventDispatcher::instance();
}

void CloseQueue()
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    q.open = false;
    q.msgs.clear();
    // Post uses the dispatcher under this same lock, so no wake-up can reach it once this has run.
    q.dispatcher = nullptr;
}

// Looks at the front only. Even with remove false, dead messages and marks ahead of the result are
// taken out.
bool TakePosted(QMSG* pqmsg, bool remove)
{
    PostQueue& q = Queue();
    for (;;) {
        {
            std::lock_guard lock(q.mutex);
            for (;;) {
                if (q.msgs.empty())
                    return false;
                // A reference into the deque: the message has to be copied out before it is
                // popped.
                const QMSG& m = q.msgs.front();
                if (m.hwnd != 0 && m.msg != WM_QUIT && !q.live.count(m.hwnd)) {
                    q.msgs.pop_front();
                    continue;
                }
                if (m.hwnd == 0 && m.msg == kQueueMark) {
                    q.msgs.pop_front();
                    // Leaves the scope of the lock; the outer loop then looks at the queue afresh,
                    // since the slot may have changed it.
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
        // Without a window filter any live window matches. Messages whose handle is not in the
        // live set are passed over and stay queued.
        if ((hwnd && it->hwnd != hwnd) || !q.live.count(it->hwnd))
            continue;
        // Both bounds are inclusive: 0x0030 to 0x0032 takes WM_CONTROL, WM_VSCROLL and WM_HSCROLL.
        if ((msgFirst || msgLast) && (it->msg < msgFirst || it->msg > msgLast))
            continue;
        *pqmsg = *it;
        if (remove)
            q.msgs.erase(it);
        return true;
    }
    return false;
}

bool QueueEmpty()
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return q.msgs.empty();
}

bool QuitIsNext()
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return !q.msgs.empty() && q.msgs.front().msg == WM_QUIT;
}

// The predicate runs under the queue's lock, which is not recursive, so it must not post or call
// back into the queue.
bool AnyQueued(const std::function<bool(const QMSG&)>& match)
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return std::any_of(q.msgs.begin(), q.msgs.end(), match);
}

void DropQueued(const std::function<bool(const QMSG&)>& match)
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    std::erase_if(q.msgs, match);
}

void ForgetQueuedFor(HWND hwnd)
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    // Done under one lock with the erase, so no other thread can post to the handle in between.
    q.live.erase(hwnd);
    std::erase_if(q.msgs, [hwnd](const QMSG& m) { return m.hwnd == hwnd; });
}

void AllowPostsTo(HWND hwnd)
{
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    q.live.insert(hwnd);
}

BOOL PostQueueMark()
{
    // Calls Post directly because WinPostMsg refuses numbers from LAYER_MSG_FIRST up.
    return OnWindowThread() ? Post(0, kQueueMark, 0, 0) : FALSE;
}

} // namespace pm

using namespace pm;

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return msg >= LAYER_MSG_FIRST ? FALSE : Post(hwnd, msg, mp1, mp2);
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg)
{
    if (!pqmsg || pqmsg->hwnd == 0)
        return 0;
    return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

// Bypasses the queue, so a sent message overtakes those already posted. The queue's lock is not
// held here, which lets the procedure post.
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
