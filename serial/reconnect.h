// The link's watch: an adapter pulled out and plugged in again. When the reader ends because the
// device went away, "[link lost]" goes into the log, the device is given up, and its name is
// tried again once a second on the window thread, without a word to the user while it is not
// there (or another program holds it). Once it opens, the link starts as StartLink starts it and
// "[link restored]" follows. A start by the user ends the trying, and so does another name.
#pragma once

#include "app/appdata.h"

// Posted by the reader to the watch's own window (WM_USER + 0x10, apart from the view's
// messages): mp1 is the handle whose reads failed.
inline constexpr ULONG UM_LINKLOST = 0x1010;

// Makes sure the watch's window exists, and ends any trying: the start that called it takes
// its place. Called by StartLink. Window thread.
void ResetLinkWatch(PAPPDATA pAppData);

// Tells the watch that the reads of hf failed because the device went away. Reader thread.
// Locking: none; the watch appends "[link lost]" to the log later, on the window thread.
void ReportLinkLost(HFILE hf);

// Whether a lost device is being tried again. Window thread.
bool LinkRetrying();
