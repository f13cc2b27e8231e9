// The log: a fixed store of lines with a write cursor, filled by the reader thread and by the
// echo on the window thread, and read by the terminal view.
//
// One lock serialises every change of the store (the array, the lines, ulLines, ulWidth) and of
// the cursor: AppendText, ClearLog and ResizeLog run under it, and so does every read of a line
// (QueryLogText), so painting never sees a line half written. The view holds it from taking
// its notices until it has drawn the rows they name, and reads each row under it once more,
// so the lock is recursive. Whoever holds the lock must not wait for the reader
// thread (stopping the link, a modal box); the reader itself only interprets its block and
// posts. WinPostMsg takes nothing but the queue's own lock, so posting under the log lock is
// safe, and it gives the view the notices in the order in which the store was changed,
// whichever thread changed it. The reader never sends. ulLines and ulWidth change only on the
// window thread, so the window thread may read them without the lock.
//
// AppData.apszLines holds the ulLines line buffers as a ring, not in row order: dropping the
// oldest row moves the ring's top instead of every pointer, so a dropped line costs the same
// in any size of log. Only the store's own files know the order; rows are read through
// QueryLogText.
#pragma once

#include "app/appdata.h"
#include "view/loglock.h"

#include <mutex>

inline constexpr ULONG UM_DRAWLINES = 0x1000; // mp1 first changed row (signed), mp2 last row
inline constexpr ULONG UM_CLEARLOG = 0x1001;
inline constexpr ULONG UM_SCROLLUP = 0x1002; // mp1 rows the content moved up
inline constexpr ULONG UM_RESIZED = 0x1003; // sent after the store was replaced

// The geometry the store accepts; ResizeLog and CreateLogStore clamp to it.
inline constexpr ULONG LOG_LINES_MIN = 100;
inline constexpr ULONG LOG_LINES_MAX = 9999;
inline constexpr ULONG LOG_WIDTH_MIN = 30;
inline constexpr ULONG LOG_WIDTH_MAX = 999;

// The log cursor: row being written and column of the next character. Read or write them only
// while holding LogMutex().
extern ULONG ulCurRow;
extern ULONG ulCurCol;

// The log lock described above. Any thread; the window thread may take it again while it
// holds it.
LogLock& LogMutex();

// Creates the store of ulLines lines of ulWidth + 1 zero bytes (the geometry clamped to
// 100 ... 9999 lines and 30 ... 999 columns and written back into PresentationParameters) and
// sets the cursor to (0, 0). When that store cannot be allocated it reports so and creates the
// smallest store, 100 lines of 30 characters, instead. Window thread, before the view exists.
void CreateLogStore(PAPPDATA pAppData);

// Frees every line and the array and leaves apszLines null. Only once nothing can append any
// more (the reader has been stopped). Window thread.
void ReleaseLogStore(PAPPDATA pAppData);

// Interprets cb bytes into the store at the cursor (BS, CR, FF, LF, NUL and wrapping), then posts
// UM_SCROLLUP (when lines were dropped) and UM_DRAWLINES to hwndClient. UM_DRAWLINES carries the
// first row as a 32-bit two's complement value: LONG(LONGFROMMP(mp1)). Never allocates.
// Any thread.
void AppendText(PAPPDATA pAppData, const void* pb, ULONG cb);

// Drops row 0 and reuses its buffer, cleared, as the last row; the cursor is not touched.
// Takes the log lock. Any thread.
void RotateLog(PAPPDATA pAppData);

// Copies the text of row ulRow from column ulFirstCol on (the bytes before the line's first 0)
// into pchBuffer, at most cchBuffer - 1 bytes and a terminating 0, under the log lock. Returns
// the number of bytes copied: 0 for a row outside the store or one that ends at or before
// ulFirstCol. Any thread; the view reads rows only through this.
ULONG QueryLogText(
    PAPPDATA pAppData, ULONG ulRow, ULONG ulFirstCol, PCH pchBuffer, ULONG cchBuffer);

// Empties every line, sets the cursor to (0, 0) and invalidates the view. The record is found
// through the ScrollData in the view's window word 0; without one nothing happens. Window thread.
void ClearLog(HWND hwndView);

// Replaces the store with one of the clamped new geometry. The newest lines written so far that
// fit are kept, each cut to the new width: the rows above the cursor and the cursor's row when it
// holds text, all but one row's worth at most. The cursor goes to the start of the empty row
// after them, so that output goes on there; a growing log keeps every line. Then sends
// UM_RESIZED to hwndClient, the lock given back. When the new store cannot be allocated it
// reports so and leaves the old store, its geometry and the cursor unchanged. Window thread.
void ResizeLog(PAPPDATA pAppData, ULONG ulLines, ULONG ulWidth);

// The row the cursor is in. Any thread.
ULONG QueryLogCursorRow();
