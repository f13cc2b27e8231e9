// Presentation spaces and the paint calls: WinBeginPaint .. WinReleasePS, invalid regions,
// WinUpdateWindow, WinScrollWindow, WinFillRect, GpiErase, and the first paint of a window that
// is shown.
#include "platform/pm/pmcanvas.h"
#include "platform/pm/pmclient.h"
#include "platform/pm/pmextend.h"
#include "platform/pm/pmfont.h"
#include "platform/pm/pmps.h"
#include "platform/pm/pmrect.h"
#include "platform/pm/pmstate.h"

#include <QEventLoop>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <map>

namespace pm {

namespace {

// A window is painted at least once per display frame, however many posts wait.
constexpr ULONG kFrameMs = 16;
// How long showing a window waits at most for the window system to map it, so that its first
// picture can be put on the screen before WinShowWindow returns.
constexpr int kExposeWaitMs = 250;

std::map<HPS, PresSpace>& PresSpaces()
{
    static std::map<HPS, PresSpace> spaces;
    return spaces;
}
// Handles are never reused while the process runs.
HPS g_nextHps = 0x10000001u;

HPS NewPresSpace(const Window& w, const Canvas& canvas)
{
    PresSpace ps;
    ps.hwnd = w.hwnd;
    ps.font = FontOfWindow(w.hwnd);
    ps.foreground = canvas.foreground();
    ps.background = canvas.background();
    const HPS hps = g_nextHps++;
    PresSpaces().emplace(hps, std::move(ps));
    return hps;
}

int HeightOf(const Window& w)
{
    return w.widget ? w.widget->height() : 0;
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

} // namespace

PresSpace* FindPresSpace(HPS hps)
{
    if (!OnWindowThread())
        return nullptr;
    auto it = PresSpaces().find(hps);
    if (it == PresSpaces().end() || !Find(it->second.hwnd))
        return nullptr;
    return &it->second;
}

Canvas* CanvasOf(HWND hwnd)
{
    auto* client = qobject_cast<PmClientWidget*>(WidgetOf(hwnd));
    return client ? &client->canvas() : nullptr;
}

const std::shared_ptr<const GlyphSet>& GlyphsOf(PresSpace& ps, const Canvas& canvas)
{
    const qreal dpr = canvas.devicePixelRatio();
    if (!ps.glyphs || !qFuzzyCompare(ps.glyphs->devicePixelRatio(), dpr))
        ps.glyphs = GlyphSet::Get(ps.font, dpr, ps.foreground);
    return ps.glyphs;
}

void Invalidate(Window& w, const QRegion& region)
{
    if (region.isEmpty())
        return;
    if (!w.desc->paintedByProgram) {
        if (w.widget)
            w.widget->update(region);
        return;
    }
    if (w.invalid.isEmpty())
        w.msInvalidSince = MsgTime();
    w.invalid += region;
}

void SetInvalid(Window& w, QRegion region)
{
    if (w.invalid.isEmpty() && !region.isEmpty())
        w.msInvalidSince = MsgTime();
    w.invalid = std::move(region);
}

bool PaintOverdue(const Window& w)
{
    return !w.invalid.isEmpty() && MsgTime() - w.msInvalidSince >= kFrameMs;
}

void PaintHandedOut(Window& w)
{
    w.msInvalidSince = MsgTime();
}

void EraseBackground(HWND hwndClient, const QRegion& region)
{
    Window* w = Find(hwndClient);
    Window* parent = w ? Find(w->hwndParent) : nullptr;
    Canvas* canvas = CanvasOf(hwndClient);
    if (!parent || parent->desc != &FrameClass() || !canvas || region.isEmpty())
        return;
    const HPS hps = NewPresSpace(*w, *canvas);
    PresSpaces()[hps].clipped = true;
    PresSpaces()[hps].clip = region;
    RECTL rcl = PmBoundingRect(region, HeightOf(*w));
    if (WinSendMsg(hwndClient, WM_ERASEBACKGROUND, MPARAM(hps), MPFROMP(&rcl)) != FALSE)
        GpiErase(hps);
    PresSpaces().erase(hps);
}

void EndPainting()
{
    PresSpaces().clear();
    ClearGlyphCache();
    ForgetResolvedFonts();
}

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

} // namespace pm

using namespace pm;

HPS WinGetPS(HWND hwnd)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    Canvas* canvas = w ? CanvasOf(hwnd) : nullptr;
    return canvas ? NewPresSpace(*w, *canvas) : 0;
}

BOOL WinReleasePS(HPS hps)
{
    return OnWindowThread() && PresSpaces().erase(hps) ? TRUE : FALSE;
}

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    Canvas* canvas = w ? CanvasOf(hwnd) : nullptr;
    if (!canvas)
        return 0;
    PresSpace* ps = hps ? FindPresSpace(hps) : nullptr;
    if (!ps || ps->hwnd != hwnd) {
        hps = NewPresSpace(*w, *canvas);
        ps = &PresSpaces()[hps];
        ps->fromBeginPaint = true;
    }
    ps->clipped = true;
    ps->clip = w->invalid & canvas->rect();
    if (prclPaint)
        *prclPaint = PmBoundingRect(ps->clip, HeightOf(*w));
    SetInvalid(*w, QRegion());
    return hps;
}

BOOL WinEndPaint(HPS hps)
{
    if (!OnWindowThread())
        return FALSE;
    auto it = PresSpaces().find(hps);
    if (it == PresSpaces().end())
        return FALSE;
    if (it->second.fromBeginPaint) {
        PresSpaces().erase(it);
    } else {
        it->second.clipped = false;
        it->second.clip = QRegion();
    }
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w || !w->widget)
        return FALSE;
    const QRect whole = w->widget->rect();
    Invalidate(*w, prcl ? QtRect(*prcl, whole.height()) & whole : whole);
    if (fIncludeChildren)
        for (HWND child : ChildrenOf(hwnd))
            WinInvalidateRect(child, nullptr, TRUE);
    return TRUE;
}

BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w)
        return FALSE;
    if (prcl)
        *prcl = PmBoundingRect(w->invalid, w->widget ? w->widget->height() : 0);
    return w->invalid.isEmpty() ? FALSE : TRUE;
}

BOOL WinUpdateWindow(HWND hwnd)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    if (!w)
        return FALSE;
    if (!w->invalid.isEmpty())
        WinSendMsg(hwnd, WM_PAINT, 0, 0);
    for (HWND child : ChildrenOf(hwnd))
        WinUpdateWindow(child);
    return TRUE;
}

LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, const RECTL* prclScroll, const RECTL* prclClip,
    HRGN hrgnUpdate, PRECTL prclUpdate, ULONG fs)
{
    Window* w = OnWindowThread() ? Find(hwnd) : nullptr;
    Canvas* canvas = w ? CanvasOf(hwnd) : nullptr;
    if (!canvas || hrgnUpdate != 0)
        return RGN_ERROR;
    const int height = HeightOf(*w);
    QRect area = prclScroll ? QtRect(*prclScroll, height) & canvas->rect() : canvas->rect();
    if (prclClip)
        area &= QtRect(*prclClip, height);
    const QPoint delta = QtOffset(dx, dy);
    bool exact = true;
    const QRegion uncovered = canvas->scroll(area, delta, &exact);
    // Whatever was waiting to be painted moved with the pixels.
    QRegion invalid;
    if (area == canvas->rect())
        invalid = w->invalid.translated(delta) & area;
    else
        invalid = (w->invalid - area) | ((w->invalid & area).translated(delta) & area);
    if (fs & SW_INVALIDATERGN)
        invalid |= exact ? uncovered : QRegion(area);
    SetInvalid(*w, std::move(invalid));
    if (prclUpdate)
        *prclUpdate = PmBoundingRect(uncovered, height);
    if (uncovered.isEmpty())
        return RGN_NULL;
    return uncovered.rectCount() == 1 ? RGN_RECT : RGN_COMPLEX;
}

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor)
{
    PresSpace* ps = FindPresSpace(hps);
    Canvas* canvas = ps ? CanvasOf(ps->hwnd) : nullptr;
    if (!canvas || !prcl)
        return FALSE;
    QRgb colour;
    switch (lColor) {
    case CLR_BACKGROUND:
        colour = ps->background;
        break;
    case CLR_NEUTRAL:
    case CLR_DEFAULT:
        colour = ps->foreground;
        break;
    default:
        return FALSE;
    }
    const QRect r = QtRect(*prcl, canvas->rect().height());
    canvas->fill(r, ps->clipped ? &ps->clip : nullptr, colour);
    return TRUE;
}

BOOL GpiErase(HPS hps)
{
    PresSpace* ps = FindPresSpace(hps);
    Canvas* canvas = ps ? CanvasOf(ps->hwnd) : nullptr;
    if (!canvas)
        return FALSE;
    canvas->fill(canvas->rect(), ps->clipped ? &ps->clip : nullptr, ps->background);
    return TRUE;
}
