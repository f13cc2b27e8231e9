#include "app/cmdline.h"

#include "app/pelmar.h"
#include "base/report.h"

#include <string>

namespace {

constexpr PCSZ USAGE = "Command syntax:\n\n %s [height] [width]\n\n height - lines in log buffer\n"
                       " width  - characters per line";
// The message stays as it was; a second line gives the ranges.
constexpr PCSZ USAGE_RANGES = "\n\n height from %lu to %lu, width from %lu to %lu";

constexpr ULONG MIN_LINES = 100;
constexpr ULONG MAX_LINES = 9999;
constexpr ULONG MIN_WIDTH = 30;
constexpr ULONG MAX_WIDTH = 999;

bool IsSpace(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// Decimal conversion as the C library's does it: leading blanks, an optional sign, the digits up
// to the first other character, 0 without digits. A value beyond 32 bits saturates, so it fails
// any range test. A minus sign is refused outright: wrapped around, some negative values
// (-4294967096) would land back in range.
bool ToNumber(PCSZ psz, ULONG& ulValue)
{
    while (IsSpace(*psz))
        ++psz;
    if (*psz == '-')
        return false;
    if (*psz == '+')
        ++psz;
    uint64_t value = 0;
    for (; *psz >= '0' && *psz <= '9' && value <= 0xFFFFFFFFu; ++psz)
        value = value * 10 + ULONG(*psz - '0');
    ulValue = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : ULONG(value);
    return true;
}

// Converts one argument; a value outside ulMin ... ulMax is reported with the usage message.
bool TakeArgument(PCSZ pszArg, ULONG ulMin, ULONG ulMax, ULONG& ulValue)
{
    if (ToNumber(pszArg, ulValue) && ulValue >= ulMin && ulValue <= ulMax)
        return true;
    ReportError((std::string(USAGE) + USAGE_RANGES).c_str(), PROGRAM_NAME, MIN_LINES, MAX_LINES,
        MIN_WIDTH, MAX_WIDTH);
    return false;
}

} // namespace

bool ParseCommandLine(int argc, char** argv, PAPPDATA pAppData)
{
    ULONG ulValue = 0;
    if (argc >= 2) {
        if (!TakeArgument(argv[1], MIN_LINES, MAX_LINES, ulValue))
            return false;
        pAppData->PresentationParameters.ulLines = ulValue;
    }
    if (argc >= 3) {
        if (!TakeArgument(argv[2], MIN_WIDTH, MAX_WIDTH, ulValue))
            return false;
        pAppData->PresentationParameters.ulWidth = ulValue;
    }
    return argc >= 2;
}
