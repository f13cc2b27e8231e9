// The table behind HFILE: each open handle's device. Internal to the layer.
#pragma once

#include "platform/dos/internal/devices/dosdevbase.h"

namespace doshandle {

using Ref = dosdev::Ref;

// Enters a new handle and returns its number; numbers are never issued twice.
HFILE Add(Ref device);

// The handle's device, or null when the number is unknown or closed. The device and its
// descriptors stay open while the reference lives, even across DosClose.
Ref Find(HFILE hFile);

// Takes the handle out of the table and closes its device, which wakes every wait on it. False
// for an unknown number.
bool Remove(HFILE hFile);

} // namespace doshandle
