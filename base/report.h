// Error reporting: the one way failures reach the user.
#pragma once

#include "platform/os2def.h"

#include <initializer_list>
#include <string>

// One argument of a report: a string for %s or a 32-bit unsigned number for %lu, %u, %04lu.
class ReportArg {
public:
    ReportArg(PCSZ psz)
        : m_psz(psz)
    {
    }
    ReportArg(ULONG ul)
        : m_ul(ul)
        , m_isNumber(true)
    {
    }
    ReportArg(int i)
        : m_ul(ULONG(i))
        , m_isNumber(true)
    {
    }

    PCSZ text() const { return m_psz; }
    ULONG number() const { return m_ul; }
    bool isNumber() const { return m_isNumber; }

private:
    PCSZ m_psz = nullptr;
    ULONG m_ul = 0;
    bool m_isNumber = false;
};

// Formats pszFormat with printf conventions for %s, %u, %lu and %d with flags and width
// (a number given for %s is written as a number, a missing argument as nothing). The whole
// text is produced, however long.
std::string FormatReport(PCSZ pszFormat, std::initializer_list<ReportArg> args);

void ReportErrorList(PCSZ pszFormat, std::initializer_list<ReportArg> args);

// Formats the message, sounds the error alarm and shows it in a system-modal warning box
// captioned with the task title; returns when the user has closed the box. While a box with
// the same text is open (further up the stack), nothing is shown and it returns at once.
// Window thread only.
template <class... Args> void ReportError(PCSZ pszFormat, Args... args)
{
    ReportErrorList(pszFormat, { ReportArg(args)... });
}
