#include "ui/stopall.h"

#include "ui/clientwnd.h"
#include "ui/paste.h"
#include "ui/sendfile.h"

namespace {

// The station's command that switches the track power off: every locomotive stops.
constexpr PCSZ POWER_OFF = ".";

} // namespace

void StopAll(PAPPDATA pAppData)
{
    // What the paste would type after the stop could start the trains again.
    CancelPaste();
    StopSendingFile(pAppData);
    TypeCommandLine(pAppData, POWER_OFF);
}
