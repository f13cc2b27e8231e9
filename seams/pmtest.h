// Test seam of the window system: lets a test see what WinMessageBox and WinAlarm would show and
// answer at once instead of blocking, look at the program once its loop is idle or its window is
// shown, and count the frames a window has put on the screen. Only tests and benchmarks link it.
#pragma once

#include "platform/os2def.h"

#include <functional>

// Called instead of showing a box; its result is WinMessageBox's result.
using PmMessageBoxHook = std::function<ULONG(
    HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle)>;
// Called instead of ringing the bell.
using PmAlarmHook = std::function<void(HWND hwndDesktop, ULONG rgfType)>;

// An empty function restores the real behaviour. Window thread only.
void PmSetMessageBoxHook(PmMessageBoxHook hook);
void PmSetAlarmHook(PmAlarmHook hook);

// Called by WinGetMsg each time it finds the queue empty, just before it waits. A test uses it
// to look at the program once start-up has reached the message loop, and to end it.
using PmIdleHook = std::function<void()>;
void PmSetIdleHook(PmIdleHook hook);

// Called once WinInitialize has made the application object, before the program makes any
// window: where a desktop's theme would have set its palette. Window thread only.
using PmStartedHook = std::function<void()>;
void PmSetStartedHook(PmStartedHook hook);

// The first frame window that still exists (the program's main frame), or 0.
HWND PmQueryMainFrame();

// Called when WinShowWindow has put a top-level window on the screen for the first time, just
// before it returns. Window thread only.
using PmShownHook = std::function<void(HWND hwnd)>;
void PmSetShownHook(PmShownHook hook);

// How many times the screen has been given new pixels of a window the program paints (0 for any
// other window). Window thread only.
int PmQueryScreenUpdates(HWND hwnd);
