// Qt key events into the parameters of WM_CHAR. Internal to platform/pm.
#pragma once

#include "platform/os2def.h"

#include <Qt>

namespace pm {

// The virtual-key code of a Qt key, or 0 when it has none.
USHORT VirtualKeyOf(int qtKey);

struct KeyParams {
    MPARAM mp1;
    MPARAM mp2;
};

// Builds WM_CHAR's parameters for a press. text is what Qt says the key types (may be empty).
KeyParams KeyDownParams(
    int qtKey, Qt::KeyboardModifiers mods, const QString& text, quint32 scanCode, bool autoRepeat);

} // namespace pm
