// The size of a command line, which the keyboard, the paste, the command file, the command keys
// and the settings all measure lines against. A leaf: it calls nothing.
#pragma once

#include "platform/os2def.h"

// The command line's buffer: the line, its CR, its LF when one is sent, and the NUL.
inline constexpr ULONG COMMAND_SIZE = 128;

// The characters a command line holds: 125 with LF after CR, 126 without.
constexpr ULONG CommandCapacity(ULONG fLfAfterCr)
{
    // Room is kept for the CR, the LF when one is sent, and the NUL.
    return COMMAND_SIZE - 2 - (fLfAfterCr ? 1 : 0);
}
