#include "app/cmdline.h"

#include "app/pelmar.h"
#include "app/report.h"

namespace {

constexpr PCSZ USAGE = "Command syntax:\n\n %s [height] [width]\n\n height - lines in log buffer\n"
                       " width  - characters per line";

constexpr ULONG MIN_LINES = 100;
constexpr ULONG MAX_LINES = 9999;
constexpr ULONG MIN_WIDTH = 30;
constexpr ULONG MAX_WIDTH = 999;

bool IsSpace(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// Decimal conversion as the C library's does it: leading blanks, an optional sign, the digits up
// to the first other character, 0 without digits. A negative value wraps to a large unsigned one,
// and a value beyond 32 bits saturates, so both fail any range test.
ULONG ToNumber(PCSZ psz)
{
    while (IsSpace(*psz))
        ++psz;
    bool fNegative = false;
    if (*psz == '+' || *psz == '-')
        fNegative = *psz++ == '-';
    uint64_t value = 0;
    for (; *psz >= '0' && *psz <= '9'; ++psz) {
        value = value * 10 + ULONG(*psz - '0');
        if (value > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return fNegative ? ULONG(0u - ULONG(value)) : ULONG(value);
}

// Converts one argument; a value outside ulMin ... ulMax is reported with the usage message.
bool TakeArgument(PCSZ pszArg, ULONG ulMin, ULONG ulMax, ULONG& ulValue)
{
    ulValue = ToNumber(pszArg);
    if (ulValue >= ulMin && ulValue <= ulMax)
        return true;
    ReportError(USAGE, PROGRAM_NAME);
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
