// Drives a modal dialog from inside its own nested loop, as a user would: the script runs once a
// dialog is showing and has the keyboard. A dialog that is still open when the time-out passes is
// dismissed with DID_ERROR and the test fails, so that a script that goes wrong never leaves a test
// hanging.
#pragma once

#include "platform/os2def.h"

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace testsupport {

class DialogScript {
public:
    // Starts watching for a dialog; script(hwndDlg) runs on the window thread once one shows
    // and is active.
    explicit DialogScript(std::function<void(HWND hwndDlg)> script,
        std::chrono::milliseconds timeout = std::chrono::seconds(20));
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // Whether the script has run.
    bool ran() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The Qt widget of the dialog's control id, or nullptr.
QWidget* ControlWidget(HWND hwndDlg, ULONG id);

} // namespace testsupport
