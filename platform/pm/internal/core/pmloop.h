// Nested loops: a modal box or dialog runs a Qt event loop of its own on the window thread, and
// the program's posted messages and paints must keep flowing meanwhile. Internal to
// platform/pm.
#pragma once

#include "platform/os2def.h"

namespace pm {

// While one of these lives, every Qt event loop that waits on the window thread (QDialog::exec,
// QEventLoop::exec) also dispatches the program's posted messages and paints whenever it is
// about to wait. Create it just before the nested loop starts and let it go when the loop has
// ended. Window thread only; harmless once the window system has ended.
class NestedLoop {
public:
    NestedLoop();
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;
};

// While one of these lives, the nested-loop pump dispatches nothing: a painting wait runs Qt
// inside a box's or dialog's loop and must not hand out posted messages. Window thread only.
class HoldPosted {
public:
    HoldPosted();
    ~HoldPosted();
    HoldPosted(const HoldPosted&) = delete;
    HoldPosted& operator=(const HoldPosted&) = delete;
};

// While one of these lives (around a dialog's loop), the keys typed behind the message that
// opened the dialog (posted after it) that wait for a window outside the dialog go to the
// dialog's focus instead, as they would have had they been handled in turn: Esc, Alt+S and
// "xyz" typed during a break type "xyz" into the settings. Window thread only.
class DialogInput {
public:
    explicit DialogInput(HWND hwndDlg);
    ~DialogInput();
    DialogInput(const DialogInput&) = delete;
    DialogInput& operator=(const DialogInput&) = delete;
};

// The program is to end (EndNestedLoops, pmsignal.h): until the window system ends, boxes and
// dialogs end as soon as they start and painting waits return at once. Window thread only.
void MarkEnding();
// Whether MarkEnding has been called since the window system started.
bool Ending();

// Readies WinGetMsg and hooks the nested-loop pump into Qt's event dispatcher. Called once by
// WinInitialize.
void StartMessageLoop();

} // namespace pm
