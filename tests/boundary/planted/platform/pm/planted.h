// A public header of the window layer that names its inside: the program would see it.
#pragma once

#include "platform/pm/internal/core/pmtable.h"
