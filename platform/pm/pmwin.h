// Window services: anchor block and message queue, windows and classes, messages, the frame
// with its menu, accelerators and scroll bars, the alarm and the message box.
// Every call runs on the window thread (the thread that called WinInitialize), except
// WinPostMsg, which any thread may call.
#pragma once

#include "platform/os2def.h"

// ---- Messages -------------------------------------------------------------------------------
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

// ---- Scroll bars ----------------------------------------------------------------------------
inline constexpr ULONG SBM_SETSCROLLBAR = 0x01A0;
inline constexpr ULONG SBM_SETPOS = 0x01A1;
inline constexpr ULONG SBM_QUERYPOS = 0x01A2;
inline constexpr ULONG SBM_QUERYRANGE = 0x01A3;
inline constexpr ULONG SBM_SETTHUMBSIZE = 0x01A6;

// Scroll bar styles.
inline constexpr ULONG SBS_HORZ = 0x0000;
inline constexpr ULONG SBS_VERT = 0x0001;

inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINELEFT = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_LINERIGHT = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGELEFT = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_PAGERIGHT = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

// ---- Keyboard -------------------------------------------------------------------------------
inline constexpr USHORT KC_NONE = 0x0000;
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;

inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_INSERT = 0x1A;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_ENTER = 0x1E;
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F2 = 0x21;
inline constexpr USHORT VK_F3 = 0x22;
inline constexpr USHORT VK_F4 = 0x23;
inline constexpr USHORT VK_F5 = 0x24;
inline constexpr USHORT VK_F6 = 0x25;
inline constexpr USHORT VK_F7 = 0x26;
inline constexpr USHORT VK_F8 = 0x27;
inline constexpr USHORT VK_F9 = 0x28;
inline constexpr USHORT VK_F10 = 0x29;
inline constexpr USHORT VK_F11 = 0x2A;
inline constexpr USHORT VK_F12 = 0x2B;

// Accelerator entry flags.
inline constexpr USHORT AF_CHAR = 0x0001;
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;
inline constexpr USHORT AF_SCANCODE = 0x0004;
inline constexpr USHORT AF_SHIFT = 0x0008;
inline constexpr USHORT AF_CONTROL = 0x0010;
inline constexpr USHORT AF_ALT = 0x0020;

// ---- Windows --------------------------------------------------------------------------------
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;

inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_GROUP = 0x00010000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;

inline constexpr ULONG FID_SYSMENU = 0x8002;
inline constexpr ULONG FID_TITLEBAR = 0x8003;
inline constexpr ULONG FID_MINMAX = 0x8004;
inline constexpr ULONG FID_MENU = 0x8005;
inline constexpr ULONG FID_VERTSCROLL = 0x8006;
inline constexpr ULONG FID_HORZSCROLL = 0x8007;
inline constexpr ULONG FID_CLIENT = 0x8008;

// System window classes, named the way the window system names them.
inline constexpr PCSZ WC_FRAME = "#1";
inline constexpr PCSZ WC_SCROLLBAR = "#8";

inline constexpr ULONG FCF_TITLEBAR = 0x0001;
inline constexpr ULONG FCF_SYSMENU = 0x0002;
inline constexpr ULONG FCF_MENU = 0x0004;
inline constexpr ULONG FCF_SIZEBORDER = 0x0008;
inline constexpr ULONG FCF_MINBUTTON = 0x0010;
inline constexpr ULONG FCF_MAXBUTTON = 0x0020;
inline constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
inline constexpr ULONG FCF_VERTSCROLL = 0x0040;
inline constexpr ULONG FCF_HORZSCROLL = 0x0080;
inline constexpr ULONG FCF_SHELLPOSITION = 0x0400;
inline constexpr ULONG FCF_TASKLIST = 0x0800;
inline constexpr ULONG FCF_ICON = 0x4000;
inline constexpr ULONG FCF_ACCELTABLE = 0x8000;
inline constexpr ULONG FCF_STANDARD = 0xCC3F;

#pragma pack(push, 1)
struct FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
};
#pragma pack(pop)
static_assert(sizeof(FRAMECDATA) == 10);

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

struct CLASSINFO {
    ULONG flClassStyle;
    PFNWP pfnWindowProc;
    ULONG cbWindowData;
};
using PCLASSINFO = CLASSINFO*;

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

// Window words: index 0 (QWL_USER) holds one pointer.
inline constexpr LONG QWL_USER = 0;

// WM_CALCVALIDRECTS results.
inline constexpr ULONG CVR_ALIGNLEFT = 0x0001;
inline constexpr ULONG CVR_ALIGNBOTTOM = 0x0002;
inline constexpr ULONG CVR_ALIGNRIGHT = 0x0004;
inline constexpr ULONG CVR_ALIGNTOP = 0x0008;
inline constexpr ULONG CVR_REDRAW = 0x0010;

// ---- Message box and alarm -------------------------------------------------------------------
inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;
inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_ERROR = 0xFFFF;

inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;

// ---- Anchor block and queue ------------------------------------------------------------------

// Starts the window system on the calling thread, which becomes the window thread.
// Returns the anchor block, or 0 when no display can be opened. A second call returns 0.
HAB WinInitialize(ULONG flOptions);

// Ends the window system; every window must have been destroyed. Returns FALSE for a bad hab.
BOOL WinTerminate(HAB hab);

// Creates the message queue of the window thread (cmsg 0: the default size; the queue grows).
// Returns 0 without an anchor block or when the queue already exists.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);

// The anchor block of the window thread (for any window, or HWND_DESKTOP), or 0 when the window
// system is not running or the caller is not the window thread.
HAB WinQueryAnchorBlock(HWND hwnd);

// Destroys the queue; messages still in it are dropped.
BOOL WinDestroyMsgQueue(HMQ hmq);

// Waits for the next message: posted messages first, in the order posted, then WM_PAINT for a
// window with an invalid region. Key messages for which the active frame's accelerator table has
// an entry come back as WM_COMMAND. Never spins while idle. Returns FALSE for WM_QUIT only.
// hwndFilter and the message range are accepted as 0 (no filter).
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);

inline constexpr ULONG PM_NOREMOVE = 0;
inline constexpr ULONG PM_REMOVE = 1;

// Like WinGetMsg without waiting: returns FALSE at once when no message is there. With
// PM_REMOVE the message is taken off the queue. Lets Qt process pending events first.
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl);

// Calls the window procedure of pqmsg->hwnd and returns its result (0 for a dead window).
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);

// Appends a message to the window thread's queue. Safe from any thread; messages from one thread
// arrive in the order posted. Returns FALSE when the window does not exist or no queue runs.
// hwnd 0 posts to the queue itself (WM_QUIT), but only from the window thread.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Calls the window procedure at once and returns its result. Window thread only.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Default processing: WM_CLOSE posts WM_QUIT, WM_PAINT validates the window, a frame passes
// WM_COMMAND, WM_VSCROLL, WM_HSCROLL and WM_CLOSE to its client; every other message returns 0.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Windows and classes ---------------------------------------------------------------------

// Registers (or re-registers) a class with its procedure, style and bytes of window words.
BOOL WinRegisterClass(
    HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);

// Fills *pClassInfo for a registered class. Returns FALSE for an unknown class.
BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo);

// Creates a window. WC_FRAME takes a FRAMECDATA as pCtlData and builds a top-level window with
// the parts its creation flags ask for; a registered class receives WM_CREATE with pCtlData as
// mp1. A child of a frame with id FID_CLIENT becomes the frame's client. Returns 0 on failure.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
    LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
    PVOID pPresParams);

// The child of hwndParent with the given id, or 0.
HWND WinWindowFromID(HWND hwndParent, ULONG id);

// Installs a new window procedure and returns the previous one (nullptr for a bad window).
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);

// Destroys the window and its children (children first get WM_DESTROY after their parent).
BOOL WinDestroyWindow(HWND hwnd);

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);

// Window word 0 (QWL_USER). Other indices fail.
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
// Copies at most cchBufferMax - 1 characters and a NUL; returns the length copied.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);

// Marks the rectangle (nullptr: the whole window) invalid so that a WM_PAINT follows;
// fIncludeChildren also invalidates the children.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);

// ---- Alarm, message box, task title ----------------------------------------------------------

// Sounds the system bell. Returns TRUE.
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);

// Shows a modal message box above every window of the program and waits in a nested loop
// (posted messages keep being dispatched) until the user closes it. Returns the button, MBID_OK.
ULONG WinMessageBox(
    HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle);

// Copies the task title (the main frame's title; the program name before a frame exists)
// into pszTitle, cut to cbTitle - 1 characters. Returns 0.
ULONG WinQueryTaskTitle(ULONG ulSession, PSZ pszTitle, ULONG cbTitle);
