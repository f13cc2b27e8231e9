// Windows of the classes the program registers: the Qt widget that keeps the window's current
// pixels (its canvas) and shows them, and the first erase of what a frame's client uncovers.
// Internal to platform/pm.
#pragma once

#include "platform/pm/internal/core/pmwidget.h"
#include "platform/pm/internal/paint/pmcanvas.h"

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
    void changeEvent(QEvent* event) override;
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

// The canvas of a window the program paints, or nullptr.
Canvas* CanvasOf(HWND hwnd);

// Offers the part of a frame's client that a resize or showing uncovered to WM_ERASEBACKGROUND;
// when the client answers TRUE, the part is erased to the background.
void EraseBackground(HWND hwndClient, const QRegion& region);

} // namespace pm
