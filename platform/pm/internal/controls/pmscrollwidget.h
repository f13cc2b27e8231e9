// The scroll bar control (WC_SCROLLBAR) over QScrollBar. Internal to platform/pm.
#pragma once

#include "platform/pm/pmqueue.h"

#include <QScrollBar>

namespace pm {

// Reports what the user does to the bar as WM_VSCROLL/WM_HSCROLL to its owner and leaves the
// thumb where it was: the owner moves it with SBM_SETPOS. Only a drag moves the thumb itself.
class PmScrollBar : public QScrollBar {
    Q_OBJECT
public:
    PmScrollBar(HWND hwnd, Qt::Orientation orientation, QWidget* parent);
    HWND hwnd() const { return m_hwnd; }
    // Sends the notification for a command to the owner.
    void notify(USHORT cmd, int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onAction(int action);
    HWND m_hwnd;
    bool m_mouseAction = false;
};

} // namespace pm
