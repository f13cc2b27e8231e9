// The Qt widget behind a window of a registered class: turns Qt's resize, close and key events
// into the window's messages. Internal to platform/pm.
#pragma once

#include "platform/os2def.h"

#include <QWidget>

namespace pm {

class PmWidget : public QWidget {
    Q_OBJECT
public:
    PmWidget(HWND hwnd, QWidget* parent);
    HWND hwnd() const { return m_hwnd; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Tab is a key like any other for the window procedure, not a focus move.
    bool focusNextPrevChild(bool) override { return false; }

private:
    HWND m_hwnd;
};

// Posts the WM_CHAR for a Qt key event to hwnd; false when the key has no WM_CHAR form.
bool PostKeyEvent(HWND hwnd, const QKeyEvent* event, bool release);

} // namespace pm
