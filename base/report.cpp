#include "base/report.h"

#include "platform/pm/pmwin.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr ULONG MB_STYLE = MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL | MB_MOVEABLE;
constexpr ULONG CCHTITLE = 260;

// The texts of the boxes open now, innermost last. A box runs a nested loop that goes on
// dispatching, and a failure that comes again meanwhile (a server that drops every connection)
// would open a box inside the box for each time: one of them is open at a time.
std::vector<std::string> g_openTexts;

struct Conversion {
    bool fLeft = false;
    bool fZero = false;
    int cchWidth = 0;
    char chType = 0;
};

// Reads flags, width and length modifiers after a '%'; returns the conversion character's
// position.
PCSZ ParseConversion(PCSZ psz, Conversion& conv)
{
    for (;; ++psz) {
        if (*psz == '-')
            conv.fLeft = true;
        else if (*psz == '0')
            conv.fZero = true;
        else if (*psz != '+' && *psz != ' ' && *psz != '#')
            break;
    }
    for (; *psz >= '0' && *psz <= '9'; ++psz)
        conv.cchWidth = conv.cchWidth * 10 + (*psz - '0');
    while (*psz == 'l' || *psz == 'h')
        ++psz;
    conv.chType = *psz;
    return psz;
}

std::string FormatNumber(const Conversion& conv, ULONG ul)
{
    char sz[16];
    switch (conv.chType) {
    case 'd':
    case 'i':
        std::snprintf(sz, sizeof sz, "%ld", long(LONG(ul)));
        break;
    case 'x':
        std::snprintf(sz, sizeof sz, "%lx", static_cast<unsigned long>(ul));
        break;
    case 'X':
        std::snprintf(sz, sizeof sz, "%lX", static_cast<unsigned long>(ul));
        break;
    default:
        std::snprintf(sz, sizeof sz, "%lu", static_cast<unsigned long>(ul));
        break;
    }
    return sz;
}

void AppendPadded(std::string& out, const Conversion& conv, const std::string& text, bool fNumber)
{
    const size_t cchPad = size_t(conv.cchWidth) > text.size() ? conv.cchWidth - text.size() : 0;
    if (conv.fLeft) {
        out += text;
        out.append(cchPad, ' ');
    } else if (conv.fZero && fNumber) {
        const bool fSign = !text.empty() && text[0] == '-';
        if (fSign)
            out += '-';
        out.append(cchPad, '0');
        out.append(text, fSign ? 1 : 0);
    } else {
        out.append(cchPad, ' ');
        out += text;
    }
}

} // namespace

std::string FormatReport(PCSZ pszFormat, std::initializer_list<ReportArg> args)
{
    std::string out;
    auto next = args.begin();
    for (PCSZ psz = pszFormat; *psz != '\0'; ++psz) {
        if (*psz != '%') {
            out += *psz;
            continue;
        }
        if (psz[1] == '%') {
            out += '%';
            ++psz;
            continue;
        }
        Conversion conv;
        psz = ParseConversion(psz + 1, conv);
        if (conv.chType == '\0')
            break;
        if (next == args.end())
            continue;
        const ReportArg& arg = *next++;
        if (arg.isNumber())
            AppendPadded(out, conv, FormatNumber(conv, arg.number()), true);
        else
            AppendPadded(out, conv, arg.text() ? arg.text() : "(null)", false);
    }
    return out;
}

void ReportErrorList(PCSZ pszFormat, std::initializer_list<ReportArg> args)
{
    // Formatted into a string of its own size rather than a fixed buffer: a long device or
    // profile name is shown whole instead of being cut mid-word.
    const std::string text = FormatReport(pszFormat, args);
    if (std::find(g_openTexts.begin(), g_openTexts.end(), text) != g_openTexts.end())
        return;
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    char szTitle[CCHTITLE] = "";
    WinQueryTaskTitle(0, szTitle, CCHTITLE);
    g_openTexts.push_back(text);
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), szTitle, 0, MB_STYLE);
    g_openTexts.erase(std::find(g_openTexts.begin(), g_openTexts.end(), text));
}
