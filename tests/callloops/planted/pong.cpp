/*
 * Takes turns with Ping directly, while PongLater reaches Pong through StartPong's pointer.
 */
#include "tests/callloops/planted/pong.h"
#include "tests/callloops/planted/callback.h"
#include "tests/callloops/planted/ping.h"

int Pong(int n)
{
    return n > 0 ? Ping(n - 1) : 1;
}

int PongLater(int n)
{
    return StartPong(n);
}
