// The log's rows as UTF-8 text.
#include "view/logtext.h"

#include "platform/pm/pmclip.h"
#include "view/logbuffer.h"

#include <algorithm>

void AppendCp437AsUtf8(std::string& strOut, std::string_view bytes)
{
    for (const char c : bytes) {
        // The cast to BYTE keeps bytes from 0x80 up from turning negative where char is signed.
        const ULONG ch = PmCp437Glyph(BYTE(c));
        if (ch < 0x80) {
            strOut += char(ch);
        } else if (ch < 0x800) {
            strOut += char(0xC0 | (ch >> 6));
            strOut += char(0x80 | (ch & 0x3F));
        } else {
            // The code page's characters all lie in the basic plane.
            strOut += char(0xE0 | (ch >> 12));
            // Each trailing byte carries six bits: U+2500 becomes 0xE2 0x94 0x80.
            strOut += char(0x80 | ((ch >> 6) & 0x3F));
            strOut += char(0x80 | (ch & 0x3F));
        }
    }
}

std::string LogText(PAPPDATA pAppData, LOGPOS posFrom, LOGPOS posTo)
{
    // One lock spans the whole read, so the rows all come from the same state of the log.
    const LogAccess log = LockLog();
    return LogTextLocked(log, pAppData, posFrom, posTo);
}

std::string LogTextLocked(const LogAccess& log, PAPPDATA pAppData, LOGPOS posFrom, LOGPOS posTo)
{
    std::string strText;
    const LONG lLines = LONG(pAppData->PresentationParameters.ulLines);
    const ULONG ulWidth = pAppData->PresentationParameters.ulWidth;
    CHAR achRow[LOG_WIDTH_MAX + 1];
    // Ends outside the store are cut to it. A negative posFrom.lRow then matches no row in the
    // loop, so row 0 is taken from column 0.
    const LONG lFirst = std::max<LONG>(posFrom.lRow, 0);
    const LONG lLast = std::min<LONG>(posTo.lRow, lLines - 1);
    for (LONG lRow = lFirst; lRow <= lLast; ++lRow) {
        const ULONG cch = QueryLogTextLocked(log, ULONG(lRow), 0, achRow, sizeof achRow);
        const LONG lColFrom = lRow == posFrom.lRow ? std::max<LONG>(posFrom.lCol, 0) : 0;
        const LONG lColTo = lRow == posTo.lRow ? std::min<LONG>(posTo.lCol, LONG(cch)) : LONG(cch);
        // A row that ends before the first selected column adds no text, yet can still get its
        // line end below.
        if (lColTo > lColFrom)
            AppendCp437AsUtf8(
                strText, std::string_view(achRow + lColFrom, size_t(lColTo - lColFrom)));
        // With ulWidth 80, a row of 80 characters followed by one of 5 gives a single line of 85.
        if (lRow < posTo.lRow && cch < ulWidth)
            strText += '\n';
    }
    return strText;
}

LOGPOS LogEnd(PAPPDATA pAppData)
{
    const LogAccess log = LockLog();
    return LogEndLocked(log, pAppData);
}

LOGPOS LogEndLocked(const LogAccess& log, PAPPDATA pAppData)
{
    CHAR achRow[LOG_WIDTH_MAX + 1];
    // The counter is signed so that the search can pass row 0 and end.
    for (LONG lRow = LONG(pAppData->PresentationParameters.ulLines) - 1; lRow >= 0; --lRow) {
        const ULONG cch = QueryLogTextLocked(log, ULONG(lRow), 0, achRow, sizeof achRow);
        // Five characters in row 11 give (11, 5).
        if (cch > 0)
            return LOGPOS { lRow, LONG(cch) };
    }
    return LOGPOS { 0, 0 };
}
