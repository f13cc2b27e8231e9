// Windows of the program's own classes: the client descriptor and the widget with its canvas.
#include "platform/pm/internal/paint/pmclient.h"

#include "platform/pm/internal/core/pmmouseevents.h"
#include "platform/pm/internal/core/pmrect.h"
#include "platform/pm/internal/paint/pmpaintstate.h"
#include "platform/pm/internal/paint/pmps.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace pm {

namespace {

bool BuildClient(Window& w, Window* parent, const CreateParams& params)
{
    auto* widget = new PmClientWidget(w.hwnd, parent ? parent->widget.data() : nullptr);
    w.widget = widget;
    if (!(parent && parent->desc->holdsClient && w.id == FID_CLIENT)) {
        // PM gives y from the bottom of the parent; a frame lays out its client itself.
        const int parentHeight = parent && parent->widget ? parent->widget->height() : 0;
        widget->setGeometry(params.x, parent ? parentHeight - params.y - params.cy : params.y,
            params.cx, params.cy);
    }
    return true;
}

} // namespace

Canvas* CanvasOf(HWND hwnd)
{
    auto* client = qobject_cast<PmClientWidget*>(WidgetOf(hwnd));
    return client ? &client->canvas() : nullptr;
}

void EraseBackground(HWND hwndClient, const QRegion& region)
{
    Window* w = Find(hwndClient);
    Window* parent = w ? Find(w->hwndParent) : nullptr;
    Canvas* canvas = CanvasOf(hwndClient);
    if (!parent || !parent->desc->holdsClient || !canvas || region.isEmpty())
        return;
    const HPS hps = NewPresSpace(*w, *canvas);
    PresSpace* ps = PresSpaceOf(hps);
    ps->clipped = true;
    ps->clip = region;
    RECTL rcl = PmBoundingRect(region, w->widget ? w->widget->height() : 0);
    if (WinSendMsg(hwndClient, WM_ERASEBACKGROUND, MPARAM(hps), MPFROMP(&rcl)) != FALSE) {
        // As GpiErase: the procedure may have destroyed the window meanwhile.
        ps = FindPresSpace(hps);
        if (Canvas* now = ps ? CanvasOf(hwndClient) : nullptr)
            now->fill(now->rect(), &ps->clip, ps->background);
    }
    ReleasePresSpace(hps);
}

constinit const ClassDescriptor kClientClass {
    .build = BuildClient,
    .paintedByProgram = true,
};

PmClientWidget::PmClientWidget(HWND hwnd, QWidget* parent)
    : PmWidget(hwnd, parent)
    , m_canvas(this)
{
    // Every pixel comes from the canvas; Qt need not clear anything first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PmClientWidget::followGeometry(ULONG cvrExtra)
{
    const QRect old = m_canvas.rect();
    RECTL rcls[2] = { PmRect(old, old.height()), PmRect(rect(), height()) };
    const ULONG cvr = LONGFROMMR(WinSendMsg(hwnd(), WM_CALCVALIDRECTS, MPFROMP(rcls), 0));
    QPoint offset;
    const QRegion lost = m_canvas.resize(size(), cvr | cvrExtra, &offset);
    if (Window* w = Find(hwnd())) {
        SetInvalid(*w, (w->invalid.translated(offset) & rect()) | lost);
        EraseBackground(hwnd(), lost);
    }
}

void PmClientWidget::resizeEvent(QResizeEvent* event)
{
    followGeometry(0);
    PmWidget::resizeEvent(event);
}

void PmClientWidget::paintEvent(QPaintEvent* event)
{
    // Moved to a screen of another ratio: the pixels must be made again at the new one.
    if (!qFuzzyCompare(m_canvas.devicePixelRatio(), m_canvas.surfaceRatio()))
        followGeometry(CVR_REDRAW);
    QPainter p(this);
    m_canvas.present(p, event->region());
}

void PmClientWidget::showEvent(QShowEvent* event)
{
    m_canvas.restartUpdates();
    EraseBackground(hwnd(), rect());
    PmWidget::showEvent(event);
}

void PmClientWidget::hideEvent(QHideEvent* event)
{
    m_canvas.restartUpdates();
    PmWidget::hideEvent(event);
}

void PmClientWidget::changeEvent(QEvent* event)
{
    // A new palette (the desktop turned to a dark theme): the stored pixels are in the old
    // colours, so all of them are made again.
    if (event->type() == QEvent::PaletteChange) {
        if (Window* w = Find(hwnd())) {
            SetInvalid(*w, w->invalid | rect());
            EraseBackground(hwnd(), rect());
        }
    }
    PmWidget::changeEvent(event);
}

void PmClientWidget::mousePressEvent(QMouseEvent* event)
{
    PostMouseEvent(hwnd(), this, event, MouseAction::Press);
}

void PmClientWidget::mouseReleaseEvent(QMouseEvent* event)
{
    PostMouseEvent(hwnd(), this, event, MouseAction::Release);
}

void PmClientWidget::mouseMoveEvent(QMouseEvent* event)
{
    PostMouseEvent(hwnd(), this, event, MouseAction::Move);
}

void PmClientWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    PostMouseEvent(hwnd(), this, event, MouseAction::DoubleClick);
}

} // namespace pm
