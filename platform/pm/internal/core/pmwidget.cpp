// The Qt widget behind a window of a registered class.
#include "platform/pm/internal/core/pmwidget.h"

#include "platform/pm/internal/paint/pmpaintstate.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QShowEvent>

namespace pm {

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
    if (Window* w = Find(m_hwnd))
        Invalidate(*w, rect());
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
