// The main frame's place and size kept across runs in the profile key "Window". Window thread.
#pragma once

#include "base/appdata.h"

// Places and sizes the hidden frame as the stored key says, when the key is well formed and its
// rectangle is on a screen now. Returns TRUE when it did, FALSE (frame unchanged) otherwise.
BOOL PlaceMainFrame(PAPPDATA pAppData);

// Notes where the frame is once shown, to tell at exit whether the user moved or resized it.
void NoteFramePos(PAPPDATA pAppData);

// At a normal exit: writes the key alone, and only when the frame's place or size differs from
// what was noted, so that a profile is left byte for byte as it was by a run without moves.
void SaveFramePos(PAPPDATA pAppData);
