// The posted-message queue and the calls that hand a message to a window procedure: WinPostMsg,
// WinDispatchMsg, WinSendMsg.
#include "platform/pm/internal/core/pmextend.h"
#include "platform/pm/internal/core/pmposted.h"
#include "platform/pm/internal/core/pmtable.h"

#include <QAbstractEventDispatcher>
#include <QEvent>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace pm {

namespace {

// Posted to the queue itself by PostQueueMark; taken out instead of handed to the program.
constexpr ULONG kQueueMark = LAYER_MSG_FIRST;

// A posted message's QMSG.reserved: its number in the order of posting, and whether it was made
// from user input.
constexpr ULONG kSequenceMask = 0x7FFFFFFF;
constexpr ULONG kInputBit = 0x80000000;
// The copies of the input events behind the last posts made from input: enough for what a user
// types ahead during a break.
constexpr size_t kInputKept = 256;

// Window thread only.
std::deque<std::pair<ULONG, std::unique_ptr<QEvent>>> g_inputs;
ULONG g_dispatching = 0;

struct PostQueue {
    std::mutex mutex;
    bool open = false;
    std::deque<QMSG> msgs;
    std::unordered_set<HWND> live; // handles WinPostMsg accepts
    QAbstractEventDispatcher* dispatcher = nullptr;
    ULONG sequence = 0;
};

PostQueue& Queue()
{
    static PostQueue q;
    return q;
}

// Returns the message's number, 0 when it was not posted.
ULONG Post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG flags = 0)
{
    const bool windowThread = IsWindowThread();
    PostQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    if (!q.open)
        return 0;
    if (hwnd == 0 ? !windowThread : !q.live.count(hwnd))
        return 0;
    const bool wasEmpty = q.msgs.empty();
    q.sequence = (q.sequence & kSequenceMask) == kSequenceMask ? 1 : q.sequence + 1;
    const ULONG sequence = q.sequence;
    q.msgs.push_back(QMSG { hwnd, msg, mp1, mp2, 0, { 0, 0 }, sequence | flags });
    // A waiting window thread needs one wake-up; while the queue is not empty it will not wait.
    if (wasEmpty && q.dispatcher)
        q.dispatcher->wakeUp();
    return sequence;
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
    return OnWindowThread() && Post(0, kQueueMark, 0, 0) ? TRUE : FALSE;
}

BOOL PostInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, const QEvent& event)
{
    const ULONG sequence = Post(hwnd, msg, mp1, mp2, kInputBit);
    if (sequence == 0)
        return FALSE;
    g_inputs.emplace_back(sequence, std::unique_ptr<QEvent>(event.clone()));
    if (g_inputs.size() > kInputKept)
        g_inputs.pop_front();
    return TRUE;
}

const QEvent* InputEventOf(const QMSG& qmsg)
{
    if (!(qmsg.reserved & kInputBit))
        return nullptr;
    const ULONG sequence = qmsg.reserved & kSequenceMask;
    for (const auto& [s, event] : g_inputs)
        if (s == sequence)
            return event.get();
    return nullptr;
}

bool PostedAfter(const QMSG& qmsg, ULONG sequence)
{
    const ULONG own = qmsg.reserved & kSequenceMask;
    return own != 0 && sequence != 0 && ((own - sequence) & kSequenceMask) - 1 < kSequenceMask / 2;
}

ULONG DispatchingSequence()
{
    return g_dispatching;
}

} // namespace pm

using namespace pm;

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return msg >= LAYER_MSG_FIRST || !Post(hwnd, msg, mp1, mp2) ? FALSE : TRUE;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg)
{
    if (!pqmsg || pqmsg->hwnd == 0)
        return 0;
    // A dialog that the message opens knows which posts came behind it (RedirectInput).
    const ULONG outer = g_dispatching;
    g_dispatching = pqmsg->reserved & kSequenceMask;
    const MRESULT result = WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
    g_dispatching = outer;
    return result;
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
