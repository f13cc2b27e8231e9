// Inner state of the window system: the window table, the class table and the posted-message
// queue. Internal to platform/pm; the program sees only handles.
#pragma once

#include "platform/pm/pmres.h"
#include "platform/pm/pmwin.h"

#include <QImage>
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

enum class WindowKind { Plain, Frame, ScrollBar };

struct WindowClass {
    std::string name;
    PFNWP pfnProc = nullptr;
    ULONG flStyle = 0;
    ULONG cbWindowData = 0;
    WindowKind kind = WindowKind::Plain;
};

struct FrameParts {
    ULONG flCreateFlags = 0;
    ULONG idResources = 0;
    HWND hwndClient = 0;
    HWND hwndVertScroll = 0;
    HWND hwndHorzScroll = 0;
    ULONG idAccelTable = 0; // 0: none loaded
};

// One window. Lives in the table from WinCreateWindow until its WM_DESTROY has been sent.
struct Window {
    HWND hwnd = 0;
    std::string className;
    WindowKind kind = WindowKind::Plain;
    PFNWP pfnProc = nullptr;
    ULONG flStyle = 0;
    HWND hwndParent = 0;
    HWND hwndOwner = 0;
    ULONG id = 0;
    std::string text; // code page 437 bytes
    ULONG cbWindowData = 0;
    PVOID pUser = nullptr; // window word QWL_USER
    QRegion invalid; // widget coordinates (top-left origin)
    QImage pixels; // the window's current pixels, kept by the painting services
    QPointer<QWidget> widget;
    bool destroying = false;
    FrameParts frame; // WindowKind::Frame only
};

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

// Milliseconds since the window system started, for QMSG::time.
ULONG MsgTime();

// Runs posted messages and paints while a nested Qt loop (message box, dialog) waits.
void DispatchForNestedLoop();
void EnterNestedLoop();
void LeaveNestedLoop();

// Removes every queued message for hwnd and forbids new posts to it.
void ForgetQueuedFor(HWND hwnd);
void AllowPostsTo(HWND hwnd);

// Turns a key-down WM_CHAR that matches the active frame's accelerator table into WM_COMMAND.
// Returns true when *pqmsg was changed.
bool TranslateAccelerator(QMSG* pqmsg);

// System classes: frame and scroll bar. Registered at WinInitialize.
void RegisterSystemClasses(Layer& layer);
MRESULT ScrollBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Builds the Qt side of a window of a system class; false when it cannot be made. BuildFrame
// creates the frame's own controls (scroll bars) after its record is in the table.
bool BuildFrame(Window& w, const FRAMECDATA* pData);
bool BuildScrollBar(Window& w, Window* parent);
// Puts a control (client, scroll bar) into its place in the frame's layout.
void PlaceInFrame(Window& frame, QWidget* part, ULONG id);
// A child with id FID_CLIENT has been created under a frame.
void AttachClient(Window& frame, Window& client);
void FrameTextChanged(Window& frame);
// The frame a window belongs to (itself, or its nearest frame ancestor), or nullptr.
Window* FrameOf(HWND hwnd);

// Resources the program handed over (pmres.h); nullptr when there is none with that id.
const MENURES* MenuResource(ULONG id);
const ACCELTABLERES* AccelResource(ULONG id);
const ICONRES* IconResource(ULONG id);
// Frees what resource loading kept (menus, accelerator tables, icons).
void ClearResources();

} // namespace pm
