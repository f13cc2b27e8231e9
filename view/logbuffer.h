// The log: a fixed store of lines with a write cursor, filled by the reader thread and by the
// echo on the window thread, and read by the terminal view.
#pragma once

#include "app/appdata.h"

inline constexpr ULONG UM_DRAWLINES = 0x1000; // mp1 first changed row (signed), mp2 last row
inline constexpr ULONG UM_CLEARLOG = 0x1001;
inline constexpr ULONG UM_SCROLLUP = 0x1002;  // mp1 rows the content moved up
inline constexpr ULONG UM_RESIZED = 0x1003;   // sent after the store was replaced

// The log cursor: row being written and column of the next character.
extern ULONG ulCurRow;
extern ULONG ulCurCol;

// Creates the store of ulLines lines of ulWidth + 1 zero bytes (the geometry clamped to
// 100 ... 9999 lines and 30 ... 999 columns) and sets the cursor to (0, 0). Window thread.
void CreateLogStore(PAPPDATA pAppData);

// Frees every line and the array. Only once nothing can append any more. Window thread.
void ReleaseLogStore(PAPPDATA pAppData);

// Interprets cb bytes into the store at the cursor (BS, CR, FF, LF, NUL and wrapping), then posts
// UM_SCROLLUP (when lines were dropped) and UM_DRAWLINES to hwndClient. Any thread.
void AppendText(PAPPDATA pAppData, const void* pb, ULONG cb);

// Drops row 0 and reuses its buffer, cleared, as the last row. The caller holds the log lock.
void RotateLog(PAPPDATA pAppData);

// Empties every line, sets the cursor to (0, 0) and invalidates the view. Window thread.
void ClearLog(HWND hwndView);

// Replaces the store with one of the clamped new geometry, keeping the oldest rows and the first
// characters of each, then sends UM_RESIZED to hwndClient (under the log lock). Window thread.
void ResizeLog(PAPPDATA pAppData, ULONG ulLines, ULONG ulWidth);
