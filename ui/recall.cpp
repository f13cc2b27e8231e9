// Command recall.
#include "ui/recall.h"

#include <deque>

namespace {

constexpr char SEPARATOR = '\r'; // a line sent never holds a CR: the CR sends it

// Oldest at the front, so trimming pops the front and the newest is at the back.
std::deque<std::string> g_lines;
size_t g_iPlace = 0; // g_lines.size(): after the newest
bool g_fChanged = false;

// Rebuilds the whole string: "ab" and "c" become "ab\rc\r". The old string is freed here, so no
// pointer to it may be kept across a call.
void StoreHistory(PAPPDATA pAppData)
{
    std::string text;
    for (const std::string& line : g_lines)
        text.append(line).push_back(SEPARATOR);
    FreeString(pAppData->pszHistory);
    pAppData->pszHistory = CopyString(text.c_str());
}

} // namespace

void LoadRecall(PAPPDATA pAppData)
{
    g_lines.clear();
    g_fChanged = false;
    const std::string text = pAppData->pszHistory ? pAppData->pszHistory : "";
    size_t iStart = 0;
    while (iStart < text.size()) {
        size_t iEnd = text.find(SEPARATOR, iStart);
        // A last line without its CR is still taken.
        if (iEnd == std::string::npos)
            iEnd = text.size();
        // Skips empty pieces, so "a\r\rb\r" gives just "a" and "b".
        if (iEnd > iStart)
            g_lines.push_back(text.substr(iStart, iEnd - iStart));
        iStart = iEnd + 1;
    }
    while (g_lines.size() > RECALL_LINES)
        g_lines.pop_front();
    g_iPlace = g_lines.size();
}

void RememberCommand(PAPPDATA pAppData, const std::string& strLine)
{
    // Only the newest line is compared: A, B, A keeps all three.
    if (!strLine.empty() && (g_lines.empty() || g_lines.back() != strLine)) {
        g_lines.push_back(strLine);
        if (g_lines.size() > RECALL_LINES)
            g_lines.pop_front();
        g_fChanged = true;
        StoreHistory(pAppData);
    }
    // Done even for a line that was not kept, so the next step back starts from the newest.
    g_iPlace = g_lines.size();
}

// With lines "a" and "b" and the place at 2, stepping back gives "b", "a", then false; stepping on
// from there gives "b", an empty line, then false.
bool RecallStep(bool fOlder, std::string* pstrLine)
{
    if (fOlder) {
        if (g_iPlace == 0)
            return false;
        *pstrLine = g_lines[--g_iPlace];
        return true;
    }
    if (g_iPlace >= g_lines.size())
        return false;
    ++g_iPlace;
    *pstrLine = g_iPlace < g_lines.size() ? g_lines[g_iPlace] : std::string();
    return true;
}

bool RecallChanged()
{
    return g_fChanged;
}
