/*
 * Declares the recursion's half that ends in 1: Pong(2), Ping(1), Pong(0).
 */
#pragma once
int Pong(int n);
