// A planted loop for the call-loop check's own test: ping calls pong, pong calls ping back.
#pragma once
int Ping(int n);
