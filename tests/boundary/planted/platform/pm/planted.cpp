// The window layer reaching into the device layer's inside: the boundary check must refuse it.
#include "platform/pm/planted.h"
#include "platform/dos/internal/devices/dosserial.h"
#include "platform/pm/internal/core/pmtable.h"
