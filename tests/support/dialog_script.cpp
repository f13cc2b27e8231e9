/*
 * Waits on a polling timer for an active modal dialog and hands its window handle to the script
 * once; a second, single-shot timer dismisses a dialog that stays open. Both start in the
 * constructor but fire only in a running event loop, which the dialog's own nested loop provides.
 */
#include "support/dialog_script.h"

#include "platform/pm/pmwin.h"
#include "seams/pmqt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace testsupport {

struct DialogScript::Impl {
    QTimer poll;
    QTimer watchdog;
    bool ran = false;
};

DialogScript::DialogScript(
    std::function<void(HWND hwndDlg)> script, std::chrono::milliseconds timeout)
    : m_impl(std::make_unique<Impl>())
{
    Impl* impl = m_impl.get();
    impl->poll.setInterval(1);
    QObject::connect(&impl->poll, &QTimer::timeout, [impl, script = std::move(script)] {
        const QWidget* dialog = QApplication::activeModalWidget();
        // Keys go where the user's would: wait until the dialog has the keyboard.
        const HWND hwndDlg = dialog && dialog->isVisible() && dialog->isActiveWindow()
            ? PmHwndOfWidget(dialog)
            : 0;
        if (!hwndDlg)
            return;
        // Stopped before the script runs, or a script that enters an event loop of its own would
        // be started again by the next tick.
        impl->poll.stop();
        impl->ran = true;
        script(hwndDlg);
    });
    impl->watchdog.setSingleShot(true);
    impl->watchdog.setInterval(int(timeout.count()));
    QObject::connect(&impl->watchdog, &QTimer::timeout, [impl] {
        impl->poll.stop();
        // With no modal dialog up, the time-out passes silently and only ran() tells whether the
        // script had its turn.
        if (const QWidget* dialog = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "the dialog was still open when the script's time ran out";
            WinDismissDlg(PmHwndOfWidget(dialog), DID_ERROR);
        }
    });
    impl->poll.start();
    impl->watchdog.start();
}

DialogScript::~DialogScript() = default;

bool DialogScript::ran() const
{
    return m_impl->ran;
}

QWidget* ControlWidget(HWND hwndDlg, ULONG id)
{
    return PmWidgetOfWindow(WinWindowFromID(hwndDlg, id));
}

} // namespace testsupport
