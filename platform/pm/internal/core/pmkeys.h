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

// The KC_SHIFT, KC_CTRL and KC_ALT flags of Qt's modifiers, for the messages of keys and mice.
USHORT ShiftFlags(Qt::KeyboardModifiers mods);

// Builds WM_CHAR's parameters for a press. text is what Qt says the key types (may be empty).
KeyParams KeyDownParams(
    int qtKey, Qt::KeyboardModifiers mods, const QString& text, quint32 scanCode, bool autoRepeat);

} // namespace pm
