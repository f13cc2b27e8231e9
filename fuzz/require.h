// The fuzzers' check: a property that does not hold ends the run as a crash, so that libFuzzer
// saves the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void Require(bool fHolds, const char* pszWhat)
{
    if (!fHolds) {
        std::fprintf(stderr, "property broken: %s\n", pszWhat);
        std::abort();
    }
}
