// The search's marks in the view: its pattern, the current match, the matches that meet the
// rows in sight, and whether the view holds at a match. While no pattern is set nothing here
// does any work. Window thread only.
#pragma once

#include "view/logtext.h"
#include "view/scrolldata.h"

#include <string>

// The bytes with every code page 437 letter that has two cases in its small one.
std::string FoldCase(std::string str);

// Sets the pattern (folded here unless fMatchCase) and forgets the marks; an empty one also
// forgets the current match. Returns whether anything changed.
bool SetMarkPattern(const std::string& strPattern, bool fMatchCase);

// The pattern as matched (folded unless case counts), and whether case counts.
const std::string& MarkPattern();
bool MarkMatchesCase();

// The current match: its first cell and its length in cells, which go on in the next row past a
// full one. CurrentMatch is false when there is none.
void SetCurrentMatch(LOGPOS pos, ULONG cch);
bool CurrentMatch(LOGPOS* ppos, ULONG* pcch);

// Whether the view must not move to new text: it shows a match that was found.
void HoldFoundView(bool fHold);
bool FindHoldsView();

// The content moved up by cRows in the store: the current match goes with its text, and is
// forgotten (the view follows again) when its text left the log.
void FindScrolled(LONG cRows);

// Forgets the current match and the marks without drawing; the view follows again.
void ForgetFound();

// Notes the matches that meet row lRow, as the store holds it, for DrawFoundCells; while no
// pattern is set it does nothing. Locking: the caller holds the log lock.
void NoteFoundCellsLocked(const LogAccess& log, const ScrollData* psd, LONG lRow);

// Draws the marks of row lRow over its text, which is achText (cchText bytes from column lHorzPos
// on) and was just drawn at baseline yBaseline: the current match inverted, the other matches
// underlined.
void DrawFoundCells(
    PSCROLLDATA psd, HPS hps, LONG lRow, PCCH achText, ULONG cchText, LONG yBaseline);
