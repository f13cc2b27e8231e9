// The window table: the record of every window, the classes, and the state of the window
// thread, found by handle. The bottom of the layer: it calls nothing else of it. Internal to
// platform/pm; the program sees only handles.
#pragma once

#include "platform/pm/internal/core/pmclass.h"
#include "platform/pm/pmwin.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Makes the calling thread the window thread, with an empty table for the anchor block hab,
// and starts the message clock. Called by WinInitialize.
Layer& StartTable(HAB hab);
// Forgets the table and the window thread. Called by WinTerminate.
void EndTable();

// nullptr before WinInitialize and after WinTerminate. Window thread only.
Layer* State();

// Whether the caller is the window thread and the window system runs.
bool OnWindowThread();
// Whether the caller is the thread that started the window system, whether or not it still
// runs. Any thread.
bool IsWindowThread();

Window* Find(HWND hwnd);
// The Qt widget of a window, or nullptr.
QWidget* WidgetOf(HWND hwnd);
// The live children of hwnd, in creation order.
std::vector<HWND> ChildrenOf(HWND hwnd);

// Marks w as the widget of hwnd, so that HwndOfWidget finds it.
void TagWidget(QWidget* w, HWND hwnd);
// The handle whose widget is w (or an ancestor of w that belongs to a window), or 0.
HWND HwndOfWidget(const QWidget* w);

// Milliseconds since the window system started, for QMSG::time.
ULONG MsgTime();

} // namespace pm
