#include "platform/pm/pmwidget.h"

#include "platform/pm/pmstate.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QShowEvent>

namespace pm {

namespace {

constexpr const char* kHwndProperty = "pmHwnd";

bool BuildClient(Window& w, Window* parent, const CreateParams& params)
{
    auto* widget = new PmWidget(w.hwnd, parent ? parent->widget.data() : nullptr);
    w.widget = widget;
    if (!(parent && parent->desc == &FrameClass() && w.id == FID_CLIENT)) {
        // PM gives y from the bottom of the parent; a frame lays out its client itself.
        const int parentHeight = parent && parent->widget ? parent->widget->height() : 0;
        widget->setGeometry(params.x, parent ? parentHeight - params.y - params.cy : params.y,
            params.cx, params.cy);
    }
    return true;
}

} // namespace

const ClassDescriptor& ClientClass()
{
    static const ClassDescriptor desc = [] {
        ClassDescriptor d;
        d.build = BuildClient;
        d.paintedByProgram = true;
        return d;
    }();
    return desc;
}

void TagWidget(QWidget* w, HWND hwnd)
{
    w->setProperty(kHwndProperty, QVariant::fromValue(hwnd));
}

HWND HwndOfWidget(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        QVariant v = w->property(kHwndProperty);
        if (v.isValid())
            return v.value<HWND>();
    }
    return 0;
}

PmWidget::PmWidget(HWND hwnd, QWidget* parent)
    : QWidget(parent)
    , m_hwnd(hwnd)
{
    TagWidget(this, hwnd);
    setFocusPolicy(Qt::StrongFocus);
}

void PmWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window that comes into view has nothing on the screen yet: it owes a paint.
    WinInvalidateRect(m_hwnd, nullptr, FALSE);
}

void PmWidget::resizeEvent(QResizeEvent* event)
{
    const QSize old = event->oldSize().isValid() ? event->oldSize() : QSize(0, 0);
    const QSize now = event->size();
    WinSendMsg(m_hwnd, WM_SIZE, MPFROM2SHORT(USHORT(old.width()), USHORT(old.height())),
        MPFROM2SHORT(USHORT(now.width()), USHORT(now.height())));
}

void PmWidget::closeEvent(QCloseEvent* event)
{
    // The window procedure decides; by default WM_CLOSE ends the message loop.
    event->ignore();
    WinSendMsg(m_hwnd, WM_CLOSE, 0, 0);
}

void PmWidget::keyPressEvent(QKeyEvent* event)
{
    if (!PostKeyEvent(m_hwnd, event, false))
        QWidget::keyPressEvent(event);
}

void PmWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (!PostKeyEvent(m_hwnd, event, true))
        QWidget::keyReleaseEvent(event);
}

} // namespace pm
