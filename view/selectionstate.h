// The state of the view's selection, kept apart from the mouse's handling of it (viewselect.cpp)
// so that the paint and the notices, which the handling calls, can read and move it without
// calling back up. Internal to view/. Window thread only.
#pragma once

#include "view/logtext.h"

#include "platform/os2def.h"

enum class SelectUnit { Character, Word, Row };

struct Selection {
    bool fShown; // there is a selection (never an empty one)
    bool fDragging; // button 1 went down over the view and is not yet up
    LOGPOS posAnchor; // where it began: the end that stays while the pointer moves
    LOGPOS posPointer; // the end that follows the pointer
    SelectUnit unit; // what a drag extends by: the click that started it
    LOGPOS posUnitFrom; // the word or row the double or triple click chose, which stays in
    LOGPOS posUnitTo; // the selection whichever way the pointer goes
    SHORT xPointer; // the pointer's latest position in window coordinates
    SHORT yPointer;
};

// The view's selection: there is one view.
Selection& TheSelection();
