// The window table and the window thread's state.
#include "platform/pm/internal/core/pmtable.h"

#include <QElapsedTimer>
#include <QVariant>

#include <atomic>
#include <thread>

namespace pm {

namespace {

constexpr const char* kHwndProperty = "pmHwnd";

std::unique_ptr<Layer> g_layer;
// Atomic because other threads compare themselves with it; the default id matches no running
// thread.
std::atomic<std::thread::id> g_windowThread {};
QElapsedTimer g_clock;

} // namespace

Layer& StartTable(HAB hab)
{
    g_layer = std::make_unique<Layer>();
    g_layer->hab = hab;
    g_windowThread.store(std::this_thread::get_id());
    g_clock.start();
    return *g_layer;
}

void EndTable()
{
    // reset() clears the pointer before deleting the Layer, so a destructor that calls Find
    // meanwhile gets nullptr.
    g_layer.reset();
    g_windowThread.store(std::thread::id {});
}

Layer* State()
{
    return g_layer.get();
}

bool OnWindowThread()
{
    // The thread test comes first: only the window thread may look at g_layer.
    return IsWindowThread() && g_layer;
}

bool IsWindowThread()
{
    return g_windowThread.load() == std::this_thread::get_id();
}

Window* Find(HWND hwnd)
{
    if (hwnd == 0)
        return nullptr;
    Layer* layer = State();
    if (!layer)
        return nullptr;
    auto it = layer->windows.find(hwnd);
    // The map owns each record through a unique_ptr, so the pointer stays good while other windows
    // come and go, until this entry is erased.
    return it == layer->windows.end() ? nullptr : it->second.get();
}

QWidget* WidgetOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    // The QPointer turns null when Qt deletes the widget, so a window still in the table can have
    // none.
    return w ? w->widget.data() : nullptr;
}

std::vector<HWND> ChildrenOf(HWND hwnd)
{
    // Direct children only, copied as handles, so the caller may destroy windows while going
    // through them. Needs a started table.
    std::vector<HWND> children;
    for (auto& [h, w] : State()->windows)
        if (w->hwndParent == hwnd && !w->destroying)
            children.push_back(h);
    return children;
}

void TagWidget(QWidget* w, HWND hwnd)
{
    w->setProperty(kHwndProperty, QVariant::fromValue(hwnd));
}

HWND HwndOfWidget(const QWidget* w)
{
    // The walk begins at w itself, so an untagged inner widget yields its nearest tagged
    // ancestor's handle.
    for (; w; w = w->parentWidget()) {
        QVariant v = w->property(kHwndProperty);
        if (v.isValid())
            return v.value<HWND>();
    }
    return 0;
}

ULONG MsgTime()
{
    return ULONG(g_clock.elapsed());
}

} // namespace pm
