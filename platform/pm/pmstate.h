// Inner state of the window system: the window table, the class table and the posted-message
// queue. Internal to platform/pm; the program sees only handles.
#pragma once

#include "platform/pm/pmclass.h"
#include "platform/pm/pmdlgtemplate.h"
#include "platform/pm/pmres.h"
#include "platform/pm/pmwin.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

class QAbstractEventDispatcher;
class QStyle;

namespace pm {

struct WindowClass {
    std::string name;
    PFNWP pfnProc = nullptr;
    ULONG flStyle = 0;
    ULONG cbWindowData = 0;
    const ClassDescriptor* desc = nullptr;
};

// One window. Lives in the table from WinCreateWindow until its WM_DESTROY has been sent.
struct Window {
    HWND hwnd = 0;
    std::string className;
    const ClassDescriptor* desc = nullptr;
    PFNWP pfnProc = nullptr;
    ULONG flStyle = 0;
    HWND hwndParent = 0;
    HWND hwndOwner = 0;
    ULONG id = 0;
    std::string text; // code page 437 bytes, for classes that keep no live text of their own
    ULONG cbWindowData = 0;
    PVOID pUser = nullptr; // window word QWL_USER
    QRegion invalid; // widget coordinates (top-left origin)
    ULONG msInvalidSince = 0; // MsgTime() when the region last became non-empty
    bool shown = false; // has been shown at least once
    QPointer<QWidget> widget;
    bool destroying = false;
    std::map<ULONG, std::string> presParams; // the window's own presentation parameters
    std::unique_ptr<ClassData> data; // what the class keeps beside this record
};

// The class data of w when it is of type T (its class keeps one), else nullptr.
template <typename T> T* DataOf(Window& w)
{
    return dynamic_cast<T*>(w.data.get());
}

// The posted-message queue: the one piece of state other threads reach (through WinPostMsg).
struct PostQueue {
    std::mutex mutex;
    bool open = false;
    std::deque<QMSG> msgs;
    std::unordered_set<HWND> live; // handles WinPostMsg accepts
    QAbstractEventDispatcher* dispatcher = nullptr;
};
PostQueue& Queue();

// Window-thread state, present between WinInitialize and WinTerminate.
struct Layer {
    HAB hab = 0;
    HMQ hmq = 0;
    std::map<std::string, WindowClass> classes;
    std::map<HWND, std::unique_ptr<Window>> windows; // ordered: paints come in creation order
    std::vector<HWND> frames; // in creation order
    int nestedLoops = 0;
    QStyle* scrollStyle = nullptr;
};
// nullptr before WinInitialize and after WinTerminate.
Layer* State();

bool OnWindowThread();
// The name of the running program file, without its directory.
std::string ProgramFileName();
Window* Find(HWND hwnd);
// The Qt widget of a window, or nullptr.
QWidget* WidgetOf(HWND hwnd);
// The handle whose widget is w (or an ancestor of w that belongs to a window), or 0.
HWND HwndOfWidget(const QWidget* w);
// The live children of hwnd, in creation order.
std::vector<HWND> ChildrenOf(HWND hwnd);

// Milliseconds since the window system started, for QMSG::time.
ULONG MsgTime();

// Takes the first posted message whose window still exists (WM_QUIT always counts);
// with remove it leaves the queue. False when there is none.
bool TakePosted(QMSG* pqmsg, bool remove);

// Takes the first posted message for a live window hwnd (any window when 0) with msg in
// msgFirst ... msgLast (any when both are 0), wherever it waits; with remove it leaves the queue.
// False when there is none.
bool TakePostedFor(HWND hwnd, ULONG msgFirst, ULONG msgLast, QMSG* pqmsg, bool remove);

// Whether no message is posted.
bool QueueEmpty();

// A WM_PAINT for the first window, in creation order, that waits for one; with overdueOnly only
// for one that has waited a display frame. False when there is none.
bool TakePaint(QMSG* pqmsg, bool overdueOnly);

// Removes every queued message for hwnd and forbids new posts to it.
void ForgetQueuedFor(HWND hwnd);
void AllowPostsTo(HWND hwnd);

// Turns a key-down WM_CHAR that matches the active frame's accelerator table into WM_COMMAND.
// Returns true when *pqmsg was changed.
bool TranslateAccelerator(QMSG* pqmsg);

// The frame a window belongs to (itself, or its nearest frame ancestor), or nullptr.
Window* FrameOf(HWND hwnd);
// A frame's client window (its child FID_CLIENT), or 0.
HWND FrameClient(const Window& frame);
// The resource id of a frame's accelerator table, 0 when it has none.
ULONG FrameAccelTable(const Window& frame);

// Resources the program handed over (pmres.h); nullptr when there is none with that id.
const MENURES* MenuResource(ULONG id);
const ACCELTABLERES* AccelResource(ULONG id);
const ICONRES* IconResource(ULONG id);
const DLGTEMPLATERES* DialogResource(ULONG id);
// Frees what resource loading kept (menus, accelerator tables, icons, dialog templates).
void ClearResources();

} // namespace pm
