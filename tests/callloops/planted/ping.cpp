/*
 * Counts down in turns with Pong: Ping(2), Pong(1), Ping(0) gives 0.
 */
#include "tests/callloops/planted/ping.h"
#include "tests/callloops/planted/pong.h"

int Ping(int n)
{
    return n > 0 ? Pong(n - 1) : 0;
}
