// The one record of application state, shared by the window thread and the reader thread. A
// field without a thread note is the window thread's alone.
#pragma once

#include "platform/os2def.h"

#include <atomic>

#pragma pack(push, 1)
struct LINESPEED {
    ULONG ulBitRate; // bits per second
    BYTE bFraction;
};

struct LINECONTROL {
    BYTE bDataBits; // 5 to 8
    BYTE bParity; // 0 none, 1 odd, 2 even, 3 mark, 4 space
    BYTE bStopBits; // 0 one, 1 one and a half, 2 two
    BYTE bTransBreak; // the fourth byte of the line-control request
};

struct DCBPARAMETERS {
    ULONG fCtsHandshake;
    ULONG fRtsHandshake;
    ULONG fExtBuffering;
    ULONG ulRxTrigger; // 1, 4, 8 or 14
    ULONG ulTxLoad; // 1 or 16
};

struct PRESENTATIONPARAMETERS {
    ULONG fEcho;
    ULONG fLfAfterCr;
    ULONG ulLines; // 100 to 9999
    ULONG ulWidth; // 30 to 999
};
#pragma pack(pop)

// The blocks are stored in the profile as their raw bytes.
static_assert(sizeof(LINESPEED) == 5);
static_assert(sizeof(LINECONTROL) == 4);
static_assert(sizeof(DCBPARAMETERS) == 20);
static_assert(sizeof(PRESENTATIONPARAMETERS) == 16);

inline constexpr TID TID_NONE = 0;
inline constexpr TID TID_FAILED = TID(-1);

struct AppData {
    // The open serial device, 0 when none. Read by the reader for every read; written by the
    // window thread only while no reader runs (StartOpenedLink before it starts the reader,
    // StopLink after the close and the reader's end), so it needs no lock.
    HFILE hCom;
    HAB hab;
    HWND hwndFrame;
    // The terminal view, the frame's client. Set at start-up before any link starts and not
    // changed after; the reader reads it to post the log's changes and the init reply to it.
    HWND hwndClient;
    // The reader's id, TID_NONE when none runs. Atomic: the window thread stores it when it
    // starts the reader and clears it in StopLink; the reader clears it as its last act.
    std::atomic<TID> tidReader;
    PCSZ pszProgram; // argument 0, not owned
    PCSZ pszAppName; // "Pelmar", not owned
    PSZ pszDevice; // owned, exact-size copies
    PSZ pszInitString;
    PSZ pszFont;
    LINESPEED LineSpeed;
    LINECONTROL LineControl;
    DCBPARAMETERS DcbParameters;
    PRESENTATIONPARAMETERS PresentationParameters;
    // Breaks whose UM_BREAKOVER is still queued (serial/link.h): an Esc handled meanwhile was
    // pressed during a break. Window thread only.
    ULONG cBreakOversQueued;
    // Whether the last link start opened a serial device and set its line up without a failure:
    // only such settings are worth saving. Window thread only.
    BOOL fLineSet;
    // Kept in the profile beside the settings above, under keys of their own.
    ULONG fStatusLine; // the status line under the log is shown
    ULONG fKeepHistory; // the recalled command lines are kept across runs
    ULONG fInitAfterBreak; // the init string follows the break that Esc sends, too
    ULONG fTimeStamps; // the view shows each row's time stamp in a gutter left of the text
    PSZ pszHistory; // the recalled command lines, oldest first, a CR after each; owned
    PSZ pszWindow; // the frame's place and size as stored ("x y cx cy"), "" for none; owned
};
using PAPPDATA = AppData*;

// An exact-size heap copy (length + 1 bytes) of a string, released with FreeString.
PSZ CopyString(PCSZ psz);
void FreeString(PSZ psz);
