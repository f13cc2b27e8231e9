// The log's text as other programs take it: code page 437 turned into UTF-8, rows joined with
// "\n", a row that wrapped at ulWidth joined to the next without a line end.
#pragma once

#include "base/appdata.h"
#include "view/logstore.h"

#include <string>
#include <string_view>

// A place between two character cells of the log: before column lCol of row lRow.
struct LOGPOS {
    LONG lRow;
    LONG lCol;
};

inline bool operator<(const LOGPOS& a, const LOGPOS& b)
{
    return a.lRow < b.lRow || (a.lRow == b.lRow && a.lCol < b.lCol);
}
inline bool operator==(const LOGPOS& a, const LOGPOS& b)
{
    return a.lRow == b.lRow && a.lCol == b.lCol;
}

// Appends the UTF-8 of code page 437 bytes: every byte as the character it shows on the screen
// (box drawing, and the graphic symbols of the control bytes). Any thread.
void AppendCp437AsUtf8(std::string& strOut, std::string_view bytes);

// The text between posFrom and posTo (posFrom not after posTo) as the rows hold it: a row's
// characters from its first selected column to the last it holds, no spaces added, then "\n"
// unless the row is full (it wrapped) or is the last one. Rows outside the store give nothing.
// Any thread. Locking: takes the log lock (LogTextLocked: the caller holds it).
std::string LogText(PAPPDATA pAppData, LOGPOS posFrom, LOGPOS posTo);
std::string LogTextLocked(const LogAccess& log, PAPPDATA pAppData, LOGPOS posFrom, LOGPOS posTo);

// The place after the last character of the last row that holds text, or (0, 0) for an empty
// log. Any thread. Locking: takes the log lock (LogEndLocked: the caller holds it).
LOGPOS LogEnd(PAPPDATA pAppData);
LOGPOS LogEndLocked(const LogAccess& log, PAPPDATA pAppData);
