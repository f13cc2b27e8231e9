// The selection in the terminal view: text chosen with the mouse by character cells, drawn
// inverted, moving up with its text as the log drops lines, and its text for the clipboard.
// Rows are the view's row numbers, as the screen shows them. Window thread only.
#pragma once

#include "view/logtext.h"
#include "view/scrolldata.h"

#include <string>

// The timer of the view that scrolls while the pointer is above or below it with button 1 down.
inline constexpr ULONG ID_SELECTION_SCROLL = 0x5E1;

// The selection's ends in order; false when there is none.
bool SelectionRange(LOGPOS* pposFrom, LOGPOS* pposTo);

// The mouse messages and the auto-scroll timer of the view: button 1 selects (a drag by
// characters, a double click a word, a triple click a row, Shift extends), a click alone clears
// the selection. A finished selection becomes the PRIMARY selection. Returns whether msg was one
// of them.
bool SelectionMouse(PSCROLLDATA psd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Selects the log's whole text and makes it the PRIMARY selection.
void SelectAll(PSCROLLDATA psd);

// Clears the selection and redraws the rows it covered.
void ClearSelection(PSCROLLDATA psd);

// Forgets the selection without drawing (the log was emptied or replaced).
void ForgetSelection();

// The content moved up by cRows in the store: the selection goes with its text, and what left
// the top of the log leaves the selection.
void SelectionScrolled(LONG cRows);

// Whether the view must not move to new text: the user is selecting.
bool SelectionHoldsView();

// The selected text as UTF-8 (see LogText); empty without a selection. Notices the view has not
// handled yet are handled first, so that the rows read are the rows the user saw.
std::string SelectionText(PSCROLLDATA psd);

// Draws the selected cells of row lRow inverted over its text, which is achText (cchText bytes
// from column lHorzPos on) and was just drawn at baseline yBaseline.
void DrawSelectedCells(
    PSCROLLDATA psd, HPS hps, LONG lRow, PCCH achText, ULONG cchText, LONG yBaseline);
