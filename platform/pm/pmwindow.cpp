// Windows and classes: registration, creation, destruction, subclassing, window words, text,
// showing (with the first picture of a top-level window) and the default window procedure.
#include "platform/pm/internal/core/pmextend.h"
#include "platform/pm/internal/core/pmposted.h"
#include "platform/pm/internal/core/pmpresstore.h"
#include "platform/pm/internal/paint/pmpaintstate.h"
#include "platform/pm/pmpaint.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cstring>

namespace pm {

namespace {

// Handles are never reused while the process runs, so a stale handle can never reach a
// window created later.
std::atomic<HWND> g_nextHwnd { 0x80000001u };

// How long showing a window waits at most for the window system to map it, so that its first
// picture can be put on the screen before WinShowWindow returns.
constexpr int kExposeWaitMs = 250;

bool IsPseudoParent(HWND hwnd)
{
    return hwnd == 0 || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT;
}

void DestroyTree(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w || w->destroying)
        return;
    w->destroying = true;
    ForgetQueuedFor(hwnd);
    WinSendMsg(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : ChildrenOf(hwnd))
        DestroyTree(child);
    Layer* layer = State();
    auto it = layer->windows.find(hwnd);
    if (it == layer->windows.end())
        return;
    std::unique_ptr<Window> gone = std::move(it->second);
    layer->windows.erase(it);
    std::erase(layer->frames, hwnd);
    if (gone->widget) {
        // The widget may be inside one of its own event handlers right now.
        gone->widget->hide();
        gone->widget->deleteLater();
    }
}

// Quits a loop once a window has been exposed.
class ExposeWatcher : public QObject {
public:
    ExposeWatcher(QWindow* window, QEventLoop* loop)
        : m_window(window)
        , m_loop(loop)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_window->isExposed())
            m_loop->quit();
        return false;
    }

private:
    QWindow* m_window;
    QEventLoop* m_loop;
};

void WaitForExposure(QWidget* top)
{
    QWindow* window = top->windowHandle();
    if (!window || window->isExposed())
        return;
    QEventLoop loop;
    const ExposeWatcher watcher(window, &loop);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(kExposeWaitMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Paints a top-level window that is being shown for the first time, with its children, and has
// Qt put the picture on the screen before returning.
void PutOnScreen(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w || !w->widget)
        return;
    // Start-up goes on to the link's break, which keeps the window thread for seconds; the
    // user should see the window meanwhile, not an empty frame.
    WinUpdateWindow(hwnd);
    // WM_PAINT runs the program's code, which may have destroyed the window.
    w = Find(hwnd);
    if (!w || !w->widget)
        return;
    const QPointer<QWidget> top = w->widget;
    WaitForExposure(top);
    if (!Find(hwnd) || !top)
        return;
    top->repaint();
    if (const auto shown = Extensions().shown)
        shown(hwnd);
}

} // namespace

} // namespace pm

using namespace pm;

BOOL WinRegisterClass(
    HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData)
{
    Layer* layer = State();
    if (!OnWindowThread() || hab != layer->hab || !pszClassName || !*pszClassName || !pfnWndProc)
        return FALSE;
    WindowClass& c = layer->classes[pszClassName];
    if (c.desc && c.desc != &kClientClass)
        return FALSE; // system classes stay as they are
    c = WindowClass { pszClassName, pfnWndProc, flStyle, cbWindowData, &kClientClass };
    return TRUE;
}

BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo)
{
    if (!OnWindowThread() || hab != State()->hab || !pszClassName || !pClassInfo)
        return FALSE;
    auto it = State()->classes.find(pszClassName);
    if (it == State()->classes.end())
        return FALSE;
    *pClassInfo = CLASSINFO { it->second.flStyle, it->second.pfnProc, it->second.cbWindowData };
    return TRUE;
}

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
    LONG cx, LONG cy, HWND hwndOwner, HWND, ULONG id, PVOID pCtlData, PVOID pPresParams)
{
    if (!OnWindowThread() || !pszClass)
        return 0;
    Layer* layer = State();
    auto cls = layer->classes.find(pszClass);
    if (cls == layer->classes.end())
        return 0;
    Window* parent = nullptr;
    if (!IsPseudoParent(hwndParent)) {
        parent = Find(hwndParent);
        if (!parent || parent->destroying)
            return 0;
    }

    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    w.hwnd = g_nextHwnd++;
    w.className = cls->second.name;
    w.desc = cls->second.desc;
    w.pfnProc = cls->second.pfnProc;
    w.flStyle = flStyle;
    w.hwndParent = hwndParent == 0 ? HWND_DESKTOP : hwndParent;
    w.hwndOwner = hwndOwner;
    w.id = id;
    w.text = pszName ? pszName : "";
    w.cbWindowData = cls->second.cbWindowData;
    if (pPresParams && !LoadPresParams(w, static_cast<const PRESPARAMS*>(pPresParams)))
        return 0;

    const HWND hwnd = w.hwnd;
    layer->windows.emplace(hwnd, std::move(owned));
    AllowPostsTo(hwnd);

    if (!w.desc->build(w, parent, CreateParams { x, y, cx, cy, pCtlData }) || !w.widget) {
        DestroyTree(hwnd);
        return 0;
    }
    if (pszName && *pszName && w.desc->setText)
        w.desc->setText(w, pszName);
    if (flStyle & WS_DISABLED)
        w.widget->setEnabled(false);

    // A nonzero answer to WM_CREATE refuses the window.
    if (WinSendMsg(hwnd, WM_CREATE, MPFROMP(pCtlData), 0) != 0) {
        DestroyTree(hwnd);
        return 0;
    }
    // WM_CREATE may have destroyed the window, or even its parent.
    Window* created = Find(hwnd);
    if (!created)
        return 0;
    parent = Find(hwndParent);
    if (parent && parent->desc->childCreated)
        parent->desc->childCreated(*parent, *created);
    if ((flStyle & WS_VISIBLE) && created->widget)
        created->widget->show();
    return hwnd;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id)
{
    if (!OnWindowThread())
        return 0;
    for (auto& [h, w] : State()->windows)
        if (w->hwndParent == hwndParent && w->id == id && !w->destroying)
            return h;
    return 0;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || !pfnwp)
        return nullptr;
    PFNWP old = w->pfnProc;
    w->pfnProc = pfnwp;
    return old;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || !w->widget)
        return FALSE;
    w->widget->setVisible(fShow != FALSE);
    // Showing delivers a pending WM_SIZE, whose procedure may have destroyed the window.
    w = Find(hwnd);
    if (!w || !w->widget)
        return TRUE;
    if (fShow)
        w->flStyle |= WS_VISIBLE;
    else
        w->flStyle &= ~WS_VISIBLE;
    if (fShow && w->widget->isWindow()) {
        // A program shows its main window to work in it: give it the keyboard.
        w->widget->raise();
        w->widget->activateWindow();
        w = Find(hwnd);
        if (w && w->widget && !w->shown) {
            w->shown = true;
            PutOnScreen(hwnd);
        }
    }
    return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    return w && w->widget && w->widget->isVisible();
}

BOOL WinIsWindow(HAB, HWND hwnd)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    return w && !w->destroying;
}

BOOL WinDestroyWindow(HWND hwnd)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w)
        return FALSE;
    DestroyTree(hwnd);
    return TRUE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || !w->widget)
        return FALSE;
    const bool was = w->widget->isEnabled();
    w->widget->setEnabled(fEnable != FALSE);
    // Qt tells the widget and its children at once; what they run may destroy the window.
    w = Find(hwnd);
    if (!w)
        return TRUE;
    if (fEnable)
        w->flStyle &= ~WS_DISABLED;
    else
        w->flStyle |= WS_DISABLED;
    if (was != (fEnable != FALSE))
        WinSendMsg(hwnd, WM_ENABLE, fEnable ? TRUE : FALSE, 0);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    return w && w->widget && w->widget->isEnabled();
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    // The program asks for 4 bytes, room for a pointer on its platform: index 0 holds one
    // pointer of whatever size pointers have here.
    if (!w || index != QWL_USER || w->cbWindowData < 4)
        return nullptr;
    return w->pUser;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || index != QWL_USER || w->cbWindowData < 4)
        return FALSE;
    w->pUser = p;
    return TRUE;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w)
        return FALSE;
    w->text = pszText ? pszText : "";
    if (w->desc->setText)
        w->desc->setText(*w, w->text);
    return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || cchBufferMax <= 0 || !pchBuffer)
        return 0;
    const std::string text = w->desc->queryText ? w->desc->queryText(*w) : w->text;
    const size_t n = std::min(text.size(), size_t(cchBufferMax - 1));
    std::memcpy(pchBuffer, text.data(), n);
    pchBuffer[n] = '\0';
    return LONG(n);
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w)
        return 0;
    switch (msg) {
    case WM_PAINT:
        SetInvalid(*w, QRegion());
        return 0;
    case WM_CALCVALIDRECTS:
        // PM's origin: the pixels keep the bottom-left corner.
        return CVR_ALIGNLEFT | CVR_ALIGNBOTTOM;
    case WM_CLOSE:
        WinPostMsg(0, WM_QUIT, 0, 0);
        return 0;
    default:
        return 0;
    }
}
