// Nested loops: a modal box or dialog runs a Qt event loop of its own on the window thread, and
// the program's posted messages and paints must keep flowing meanwhile. Internal to
// platform/pm.
#pragma once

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

// Readies WinGetMsg and hooks the nested-loop pump into Qt's event dispatcher. Called once by
// WinInitialize.
void StartMessageLoop();

} // namespace pm
