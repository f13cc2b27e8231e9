// Whether Qt will find a display, asked before QApplication exists: Qt aborts the process when
// it cannot open one, and WinInitialize must fail instead. Internal to platform/pm.
#pragma once

namespace pm {

// True when the platform Qt is going to use can start: a non-X platform, or an X server that
// accepts a connection on the display's local socket.
bool DisplayAvailable();

} // namespace pm
