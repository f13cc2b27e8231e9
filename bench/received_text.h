// What a command station dumps, for the benchmarks: CR-terminated lines of 20 to 90 printable
// characters, always the same for the same size.
#pragma once

#include <random>
#include <string>

inline std::string ReceivedLines(size_t cbTotal)
{
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> length(20, 90);
    std::uniform_int_distribution<int> printable(0x20, 0x7E);
    std::string text;
    text.reserve(cbTotal + 91);
    while (text.size() < cbTotal) {
        for (int n = length(rng); n > 0; --n)
            text += char(printable(rng));
        text += '\r';
    }
    return text;
}
