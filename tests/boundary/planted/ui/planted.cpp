// A program file that reaches into the window layer's inside: the boundary check must refuse it.
#include "platform/pm/internal/core/pmtable.h"
