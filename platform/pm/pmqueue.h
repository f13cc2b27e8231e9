// Anchor block, message queue and messages: the message numbers, WinGetMsg and its companions,
// posting, sending and the default window procedure.
// Every call runs on the window thread (the thread that called WinInitialize), except
// WinPostMsg, which any thread may call.
#pragma once

#include "platform/os2def.h"

inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;
inline constexpr ULONG WM_SHOW = 0x0005;
inline constexpr ULONG WM_SIZE = 0x0007;
inline constexpr ULONG WM_CALCVALIDRECTS = 0x0009;
inline constexpr ULONG WM_SETFOCUS = 0x000F;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x002F;
inline constexpr ULONG WM_CONTROL = 0x0030;
inline constexpr ULONG WM_VSCROLL = 0x0031;
inline constexpr ULONG WM_HSCROLL = 0x0032;
inline constexpr ULONG WM_INITDLG = 0x003B;
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F;
inline constexpr ULONG WM_CHAR = 0x007A;
inline constexpr ULONG WM_USER = 0x1000;

// WM_COMMAND: mp2 low word tells where the command came from.
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;
inline constexpr USHORT CMDSRC_OTHER = 0;

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
};
using PQMSG = QMSG*;

inline constexpr ULONG PM_NOREMOVE = 0;
inline constexpr ULONG PM_REMOVE = 1;

// Starts the window system on the calling thread, which becomes the window thread.
// Returns the anchor block, or 0 when no display can be opened. A second call returns 0.
HAB WinInitialize(ULONG flOptions);

// Ends the window system; every window must have been destroyed. Returns FALSE for a bad hab.
BOOL WinTerminate(HAB hab);

// Creates the message queue of the window thread (cmsg 0: the default size; the queue grows).
// Returns 0 without an anchor block or when the queue already exists.
// Locking: takes the queue's lock.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);

// The anchor block of the window thread (for any window, or HWND_DESKTOP), or 0 when the window
// system is not running or the caller is not the window thread.
HAB WinQueryAnchorBlock(HWND hwnd);

// Destroys the queue; messages still in it are dropped.
// Locking: takes the queue's lock.
BOOL WinDestroyMsgQueue(HMQ hmq);

// Waits for the next message: posted messages first, in the order posted, then WM_PAINT for a
// window with an invalid region. Key messages for which the active frame's accelerator table has
// an entry come back as WM_COMMAND. Never spins while idle. Returns FALSE for WM_QUIT only,
// whether it was posted to the queue (hwnd 0) or to a window.
// hwndFilter and the message range are accepted as 0 (no filter).
// Locking: takes the queue's lock to look at the queue, never while Qt or a procedure runs.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);

// Like WinGetMsg without waiting: returns FALSE at once when no message is there. With
// PM_REMOVE the message is taken off the queue. Lets Qt process pending events first.
// With a filter (hwndFilter, or a range msgFirst ... msgLast other than 0 ... 0) it looks only at
// the posted messages for that window in that range and hands out the first of them, wherever it
// waits in the queue; Qt does not run then, so a window procedure may take what waits for it.
// Locking: as WinGetMsg.
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl);

// Calls the window procedure of pqmsg->hwnd and returns its result (0 for a dead window).
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);

// Appends a message to the window thread's queue. Safe from any thread; messages from one thread
// arrive in the order posted. Returns FALSE when the window does not exist or no queue runs.
// hwnd 0 posts to the queue itself (WM_QUIT), but only from the window thread.
// Locking: takes the queue's lock, the innermost of all: a caller may hold locks of its own
// (the log's), but none of the window system's.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Calls the window procedure at once and returns its result. Window thread only.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Default processing: WM_CLOSE posts WM_QUIT, WM_PAINT validates the window; every other message
// returns 0.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
