// The posted-message queue: the one piece of the window system that other threads reach
// (through WinPostMsg). Internal to platform/pm.
//
// Lock order. The window system has two locks, each private to its file and held only for a
// few steps of bookkeeping, never while a window procedure, a slot or Qt runs, and never one
// inside the other:
// - the queue's lock (pmqueue.cpp), the innermost lock of the program: a caller may hold locks
//   of its own while it posts (the program's log lock), and nothing is taken under it;
// - the resource table's lock (pmres.cpp).
#pragma once

#include "platform/pm/pmqueue.h"

#include <functional>

class QEvent;

namespace pm {

// Opens the queue for posts, empty, waking the calling thread's event dispatcher when a post
// arrives / closes it and drops what waits. Window thread.
// Locking: takes the queue's lock.
void OpenQueue();
void CloseQueue();

// Takes the first posted message whose window still exists (WM_QUIT always counts); with
// remove it leaves the queue. False when there is none. Window thread.
// Locking: takes the queue's lock, and lets it go before the mark's slot runs.
bool TakePosted(QMSG* pqmsg, bool remove);

// Takes the first posted message for a live window hwnd (any window when 0) with msg in
// msgFirst ... msgLast (any when both are 0), wherever it waits; with remove it leaves the queue.
// False when there is none. Window thread.
// Locking: takes the queue's lock.
bool TakePostedFor(HWND hwnd, ULONG msgFirst, ULONG msgLast, QMSG* pqmsg, bool remove);

// Whether no message is posted / whether WM_QUIT is the next one. Window thread.
// Locking: takes the queue's lock.
bool QueueEmpty();
bool QuitIsNext();

// Whether a posted message matches / removes every one that does. Window thread; match runs
// under the lock and must take no lock and call nothing of the window system.
// Locking: takes the queue's lock.
bool AnyQueued(const std::function<bool(const QMSG&)>& match);
void DropQueued(const std::function<bool(const QMSG&)>& match);

// Removes every queued message for hwnd and forbids new posts to it / allows posts to a new
// window. Window thread.
// Locking: takes the queue's lock.
void ForgetQueuedFor(HWND hwnd);
void AllowPostsTo(HWND hwnd);

// Posts a message made from user input as WinPostMsg does, keeping a copy of the Qt event it was
// made from, so that a dialog that opens in front of the window it was typed to can be given the
// event instead (pmloop's dialog pump). Window thread.
// Locking: takes the queue's lock.
BOOL PostInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, const QEvent& event);

// The copy of the Qt event a posted message was made from; nullptr when it was not made from
// input or is too old to be kept. Window thread.
const QEvent* InputEventOf(const QMSG& qmsg);

// Whether the posted message was posted after the post numbered sequence (0: none). Window
// thread.
bool PostedAfter(const QMSG& qmsg, ULONG sequence);

// The number of the posted message that WinDispatchMsg is handing out further up the stack,
// 0 for none. Window thread.
ULONG DispatchingSequence();

} // namespace pm
