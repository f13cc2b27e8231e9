// The command keys' lines, their defaults and their profile keys, and the sending of a line.
#include "ui/cmdkeys.h"

#include "base/report.h"
#include "profile/profileextras.h"
#include "ui/cmdline.h"

#include <algorithm>
#include <array>

namespace {

// The index is the key code less VK_F5, as the window procedure computes it, so F10 gives 5; the
// names and the defaults must both keep that order.
constexpr PCSZ KEY_NAMES[COMMAND_KEYS] = { "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12" };
constexpr PCSZ DEFAULT_LINES[COMMAND_KEYS] = { "Y", "!", ".", "Halt", "", "", "", "" };

// Holds the defaults until QueryCommandKeys has run.
std::array<std::string, COMMAND_KEYS> g_lines
    = { DEFAULT_LINES[0], DEFAULT_LINES[1], DEFAULT_LINES[2], DEFAULT_LINES[3], DEFAULT_LINES[4],
          DEFAULT_LINES[5], DEFAULT_LINES[6], DEFAULT_LINES[7] };

} // namespace

PCSZ CommandKeyName(int i)
{
    return KEY_NAMES[i];
}

const std::string& CommandKeyLine(int i)
{
    return g_lines[size_t(i)];
}

PCSZ DefaultCommandKeyLine(int i)
{
    return DEFAULT_LINES[i];
}

// The name is part of the stored key, so changing an entry of KEY_NAMES would leave lines already
// saved under the old one unread.
std::string CommandKeyProfileKey(int i)
{
    return std::string("CommandKey") + KEY_NAMES[i];
}

void QueryCommandKeys(HINI hini, PCSZ pszApp)
{
    for (int i = 0; i < COMMAND_KEYS; ++i)
        g_lines[size_t(i)]
            = QueryProfileText(hini, pszApp, CommandKeyProfileKey(i).c_str(), DEFAULT_LINES[i]);
}

// Changes the line in memory only; SaveCommandKey puts it in the profile.
bool TakeCommandKeyLine(int i, const std::string& strLine)
{
    if (g_lines[size_t(i)] == strLine)
        return false;
    g_lines[size_t(i)] = strLine;
    return true;
}

ULONG SaveCommandKey(PAPPDATA pAppData, int i)
{
    const std::string& strLine = g_lines[size_t(i)];
    // F5 cleared to an empty line differs from "Y" and is written as empty text, while an empty F9
    // equals its default and passes null.
    const bool fDefault = strLine == DEFAULT_LINES[i];
    return SaveProfileString(
        pAppData, CommandKeyProfileKey(i).c_str(), fDefault ? nullptr : strLine.c_str());
}

void SendCommandKey(PAPPDATA pAppData, int i)
{
    const std::string& strLine = g_lines[size_t(i)];
    // Going on would type a lone CR, an empty command to the station.
    if (strLine.empty())
        return;
    // Checked before typing starts: TypeCharacter drops what exceeds the capacity, and the CR
    // would then send a truncated command.
    const ULONG cchMax = CommandCapacity(pAppData->PresentationParameters.fLfAfterCr);
    if (strLine.size() > cchMax) {
        ReportError("The command of %s is too long for one command line\n"
                    "It may have %lu characters with LF after CR, %lu without; it has %lu.\n"
                    "Nothing was sent.",
            KEY_NAMES[i], CommandCapacity(1), CommandCapacity(0), ULONG(strLine.size()));
        return;
    }
    TypeCommandLine(pAppData, strLine.c_str());
}
