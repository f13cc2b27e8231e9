// The dialog window inside the layer: its record, its units and its run. Internal to
// platform/pm; the program reaches dialogs through pmdlg.h.
#pragma once

#include "platform/pm/internal/core/pmclass.h"
#include "platform/pm/pmdlg.h"

#include <QFont>

class QEventLoop;

namespace pm {

struct Window;

// Pixels per dialog unit: a quarter of the font's average character width, an eighth of its
// character height.
struct DialogUnits {
    double x = 1;
    double y = 1;
};
DialogUnits UnitsOf(const QFont& font);

// The run of one WinProcessDlg, on its stack.
struct DialogRun {
    QEventLoop* loop = nullptr;
    ULONG result = DID_ERROR;
    bool ended = false; // dismissed or destroyed; the loop need not run (any more)
};

struct DialogData : ClassData {
    ~DialogData() override;
    bool dismissed = false;
    ULONG result = 0;
    HWND hwndFocus = 0; // gets the focus when the dialog is shown; 0: leave it
    DialogRun* run = nullptr; // while WinProcessDlg waits for this dialog
};

// The record of a dialog, or nullptr when hwnd is none.
DialogData* DialogOf(HWND hwnd);

// Qt's side of a dialog frame: the title bar and system menu of flCreateFlags, a fixed size for
// FS_DLGBORDER.
void SetDialogFrame(Window& w, ULONG flStyle, ULONG flCreateFlags);

// Shows a loaded dialog centred on its owner, modal to the whole application when asked, with
// the focus where WM_INITDLG left it. Showing runs the program's WM_SIZE and WM_PAINT, which may
// destroy the dialog.
void ShowDialog(HWND hwndDlg, bool modal);

} // namespace pm
