// The Qt widget behind a window of a class the program registered: it keeps the window's current
// pixels (its canvas) and shows them. Internal to platform/pm.
#pragma once

#include "platform/pm/pmcanvas.h"
#include "platform/pm/pmwidget.h"

namespace pm {

class PmClientWidget : public PmWidget {
    Q_OBJECT
public:
    PmClientWidget(HWND hwnd, QWidget* parent);
    Canvas& canvas() { return m_canvas; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Gives the canvas the widget's size and ratio, keeping the pixels WM_CALCVALIDRECTS asks
    // to keep, and invalidates the rest.
    void followGeometry(ULONG cvrExtra);

    Canvas m_canvas;
};

} // namespace pm
