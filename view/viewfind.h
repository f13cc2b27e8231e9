// Finding text in the log: the log's text as Save Log As writes it (a row that wrapped at the
// log's width joined to the next) searched for a pattern of code page 437 bytes, and the view
// moved to the match. Window thread only.
#pragma once

#include "view/scrolldata.h"

#include <string>

// Which match a search goes to.
enum class FindStep {
    Typed, // the pattern changed: the newest match that starts at the current one or before it
    Newer, // the first match after the current one (Enter)
    Older, // the last match before the current one (Shift+Enter)
};

enum class FindResult {
    Found,
    WrappedToOldest, // no newer match: the oldest one
    WrappedToNewest, // no older match: the newest one
    NotFound,
    NoPattern,
};

// Sets the pattern (code page 437 bytes; empty: nothing is searched or marked) and whether case
// counts: a letter of ASCII or code page 437 matches its other case unless fMatchCase is set.
// The view is redrawn when the marks change.
void SetFindPattern(PSCROLLDATA psd, const std::string& strPattern, bool fMatchCase);

// Goes to the match that step asks for, from the current one or, with none, from the end of the
// log: it becomes the current match, and the view moves to show it and holds there while new
// text comes, until ReleaseFoundView (End) or EndFind. Without a match the view follows again.
// Locking: takes the log lock.
FindResult FindInLog(PSCROLLDATA psd, FindStep step);

// Ends the search: no pattern, no marks, the view follows new text again.
void EndFind(PSCROLLDATA psd);

// The view follows new text again; the current match stays marked.
void ReleaseFoundView();
