// The alarm: the test seams' stand-in, or Qt's bell on the window thread.
#include "platform/pm/pmalarm.h"

#include "platform/pm/internal/core/pmextend.h"
#include "platform/pm/internal/core/pmtable.h"

#include <QApplication>

using namespace pm;

BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType)
{
    if (const auto alarm = Extensions().alarm; alarm && alarm(hwndDesktop, rgfType))
        return TRUE;
    if (OnWindowThread())
        QApplication::beep();
    return TRUE;
}
