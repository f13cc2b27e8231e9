// Qt key events into WM_CHAR.
#include "platform/pm/pmstate.h"
#include "platform/pm/pmwidget.h"

#include <QKeyEvent>

namespace pm {

bool PostKeyEvent(HWND, const QKeyEvent*, bool)
{
    return false;
}

} // namespace pm
