/*
 * Keeps one hook table, ready before any dynamic initialiser writes to it.
 */
#include "platform/dos/internal/dosextend.h"

namespace dos {

namespace {

constinit Extension g_extension;

} // namespace

Extension& Extensions()
{
    return g_extension;
}

} // namespace dos
