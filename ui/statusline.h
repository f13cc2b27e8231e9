// The status line under the log: the device, its line settings, the link's state and, while
// connected, the CTS line where the device reports it. It follows every change of the link at
// once and asks for the modem lines ten times a second while connected, and not at all
// otherwise. Window thread only.
#pragma once

#include "base/appdata.h"
#include "serial/linkstate.h"

#include <string>

// What the status line shows.
struct StatusFacts {
    std::string strDevice;
    LINESPEED speed;
    LINECONTROL line;
    DCBPARAMETERS dcb;
    LinkState state;
    APIRET rcOpen; // the last open's error number, for NotOpen
    int iCts; // -1 not reported, 0 off, 1 on; only shown while connected
    bool fConnecting = false; // an open is running: its result is not known yet
    std::string strRecording {}; // the file being recorded to, or empty
    long msAnswer = -1; // the last answer time, -1 while no command was answered
    ULONG iSendLine = 0; // the line of the file being sent that goes out now, from 1
    ULONG cSendLines = 0; // the lines of the file being sent, 0 while none is
    ULONG ulHold = 0; // what the last open found of ModemManager (MMHOLD_*), for NotOpen
};

// The status line's text, e.g. "COM2 | 19200 8N2, RTS/CTS | connected | CTS on" (with the
// code page's vertical bar and dash), and "| recording: NAME" (the file's name without its
// folder) while a recording runs, "| sending file: line 12 of 40" while a file is sent, then
// "| answer 42 ms" once a command was answered.
std::string StatusLineText(const StatusFacts& facts);

// Creates the status line as the frame's FID_STATUSLINE child, shown when fStatusLine is set,
// and starts following the link. Returns FALSE when it could not be created (the program runs
// without it).
BOOL CreateStatusLine(PAPPDATA pAppData);

// Stops following the link and destroys the status line's windows; before the frame goes.
void DestroyStatusLine();

// Shows or hides the status line and keeps the choice in fStatusLine and the profile.
void ShowStatusLine(PAPPDATA pAppData, BOOL fShow);

// The file being recorded to, or empty when the recording has ended; the line shows it.
void ShowRecordingInStatusLine(const std::string& strPath);

// The line of the file being sent that goes out now, of cLines; cLines 0 when none is sent.
void ShowSendingInStatusLine(ULONG iLine, ULONG cLines);

// The last command's answer time in milliseconds; the line shows it from now on.
void ShowAnswerInStatusLine(long msAnswer);

// The status line's window, 0 before CreateStatusLine.
HWND StatusLineWindow();
