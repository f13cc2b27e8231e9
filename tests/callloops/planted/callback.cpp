/*
 * Reaches Pong only through a function pointer, never calling it by name.
 */
#include "tests/callloops/planted/callback.h"
#include "tests/callloops/planted/pong.h"

namespace {

int CallLater(int (*pfn)(int), int n)
{
    return pfn(n);
}

}

int StartPong(int n)
{
    return CallLater(Pong, n);
}
