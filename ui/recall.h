// Command recall: the last lines sent, oldest first, with a place that F2 and Shift+F2 move.
// Window thread only.
#pragma once

#include "base/appdata.h"

#include <string>

inline constexpr size_t RECALL_LINES = 50;

// Takes the lines kept in pAppData->pszHistory (a CR after each), the newest RECALL_LINES of
// them, and puts the place after the newest.
void LoadRecall(PAPPDATA pAppData);

// Keeps a line that was sent (without its line end): an empty line, or one equal to the newest,
// is not kept again; the oldest goes when there are more than RECALL_LINES. The place moves
// after the newest, and pszHistory follows.
void RememberCommand(PAPPDATA pAppData, const std::string& strLine);

// Moves the place one line back (fOlder) or on and gives that line in *pstrLine: past the
// newest an empty line. Returns false, leaving *pstrLine alone, when there is nowhere to go.
bool RecallStep(bool fOlder, std::string* pstrLine);

// Whether a line was kept since LoadRecall.
bool RecallChanged();
