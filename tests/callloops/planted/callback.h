#pragma once
// Hands Pong to a callback: a reference, not a call, so no edge back to pong.
int StartPong(int n);
