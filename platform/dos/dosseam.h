// What the device services' test seam overrides of the drivers' answers, for the devices to
// ask. Internal to the layer.
#pragma once

#include "platform/dos/doserror.h"

namespace dosseam {

// Bits 3-7 of fbTimeout to report whatever the driver offers, or -1 for the driver's own.
int ReportedBuffering();
// The error that setting DTR or RTS gives, 0 for none.
APIRET ModemLineFailure();
// The highest bit rate to report, 0 for the driver's own.
ULONG ReportedMaxRate();

} // namespace dosseam
