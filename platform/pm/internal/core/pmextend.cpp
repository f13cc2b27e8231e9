// The table of extension points.
#include "platform/pm/internal/core/pmextend.h"

namespace pm {

namespace {
constinit Extension g_extension;
} // namespace

Extension& Extensions()
{
    return g_extension;
}

} // namespace pm
