// The command line being typed, as the keyboard, the paste, the command file, the command keys,
// the stop and the settings share it: its size, its text, and the way to type a whole line into
// it. The typing itself is the view's procedure's (ui/clientwnd.cpp), asked by a message, so
// that those who type lines stand above this file and below nothing they call. Window thread
// only.
#pragma once

#include "base/appdata.h"
#include "platform/os2def.h"

// The command line's buffer: the line, its CR, its LF when one is sent, and the NUL.
inline constexpr ULONG COMMAND_SIZE = 128;

// The characters a command line holds: 125 with LF after CR, 126 without.
constexpr ULONG CommandCapacity(ULONG fLfAfterCr)
{
    // Room is kept for the CR, the LF when one is sent, and the NUL.
    return COMMAND_SIZE - 2 - (fLfAfterCr ? 1 : 0);
}

// Sent to hwndClient (WM_USER + 0x23): mp1 a NUL-terminated line to type as TypeCommandLine says.
inline constexpr ULONG UM_TYPELINE = 0x1023;

// The command line being typed: NUL-terminated 8-bit text without its line end. A character is
// taken only while the line, its CR, its LF when one is sent and the NUL still fit. Only the
// view's procedure changes it (WritableCommandLine); a link restart leaves it alone.
PCSZ CommandLine();
using CommandBuffer = CHAR[COMMAND_SIZE];
CommandBuffer& WritableCommandLine();

// Drops the line being typed, unsent and not recalled.
void ClearCommandLine();

// Types the line and then Enter through the character path (echo, recording, recall, LF after
// CR), the half-typed line set aside before it and typed again after it, by sending UM_TYPELINE
// to hwndClient. The line's own BS and CR bytes act as those keys.
void TypeCommandLine(PAPPDATA pAppData, PCSZ pszLine);
