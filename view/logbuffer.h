// The log: a fixed store of lines with a write cursor, filled by the reader thread and by the
// echo on the window thread, and read by the terminal view.
//
// One lock, the log lock, guards the store (view/logstore.h: the lines, their geometry and the
// cursor); the store can be reached only through a LogAccess, which holds it. Every change of
// the store and every read of a line run under it, so painting never sees a line half written.
// The view holds it from taking the last of its notices until it has copied the rows they name,
// so that it draws the rows as the notices describe them; it draws them after giving it back.
// It is not recursive: a function that needs it
// while its caller already holds it comes as a ...Locked variant that takes the caller's
// LogAccess.
//
// Lock order: the log lock before the message queue's lock. AppendText posts its notices under
// the log lock, so that the view gets them in the order in which the store was changed,
// whichever thread changed it, and the view peeks at its queue under it; nothing takes the log
// lock while holding the queue's. Whoever holds the log lock sends no message that can reach
// the view, shows no box, and waits for no other thread (stopping the link): it only works on
// the store, posts, peeks and draws.
//
// The settings' ulLines and ulWidth (PresentationParameters) change only on the window thread,
// together with the store, so the window thread may read them without the lock.
#pragma once

#include "base/appdata.h"
#include "view/logstore.h"

#include <cstdint>
#include <string_view>

inline constexpr ULONG UM_DRAWLINES = 0x1000; // mp1 first changed row (signed), mp2 last row
inline constexpr ULONG UM_CLEARLOG = 0x1001;
inline constexpr ULONG UM_SCROLLUP = 0x1002; // mp1 rows the content moved up
inline constexpr ULONG UM_RESIZED = 0x1003; // sent after the store was replaced

// The geometry the store accepts; ResizeLog and CreateLogStore clamp to it.
inline constexpr ULONG LOG_LINES_MIN = 100;
inline constexpr ULONG LOG_LINES_MAX = 9999;
inline constexpr ULONG LOG_WIDTH_MIN = 30;
inline constexpr ULONG LOG_WIDTH_MAX = 999;

// The write cursor: row being written and column of the next character.
struct LogCursor {
    ULONG ulRow;
    ULONG ulCol;
    bool operator==(const LogCursor&) const = default;
};

// Takes the log lock and gives access to the store until the LogAccess goes. Any thread.
// Locking: takes the log lock; the caller must not hold it.
LogAccess LockLog();

// Creates the store of ulLines lines of ulWidth + 1 zero bytes (the geometry clamped to
// 100 ... 9999 lines and 30 ... 999 columns and written back into PresentationParameters) and
// sets the cursor to (0, 0). When that store cannot be allocated it reports so and creates the
// smallest store, 100 lines of 30 characters, instead. Window thread, before the view exists.
// Locking: takes the log lock.
void CreateLogStore(PAPPDATA pAppData);

// Frees every line and the array and leaves the store without lines. Only once nothing can
// append any more (the reader has been stopped). Window thread.
// Locking: takes the log lock.
void ReleaseLogStore(PAPPDATA pAppData);

// Interprets cb bytes into the store at the cursor (BS, CR, FF, LF, NUL and wrapping), then posts
// UM_SCROLLUP (when lines were dropped) and UM_DRAWLINES to hwndClient. UM_DRAWLINES carries the
// first row as a 32-bit two's complement value: LONG(LONGFROMMP(mp1)). Never allocates; without
// a store nothing happens. Any thread.
// Locking: takes the log lock (AppendTextLocked: the caller holds it).
void AppendText(PAPPDATA pAppData, const void* pb, ULONG cb);
void AppendTextLocked(const LogAccess& log, PAPPDATA pAppData, const void* pb, ULONG cb);

// Appends text on a line of its own, as one change of the store: a CR first when the cursor is
// not at the start of its row, so that it ends neither the station's line nor the one being typed,
// and a CR after it. Any thread. Locking: takes the log lock.
void AppendNotice(PAPPDATA pAppData, std::string_view text);

// Copies the text of row ulRow from column ulFirstCol on (the bytes before the line's first 0)
// into pchBuffer, at most cchBuffer - 1 bytes and a terminating 0. Returns the number of bytes
// copied: 0 for a row outside the store or one that ends at or before ulFirstCol. Any thread.
// Locking: takes the log lock (QueryLogTextLocked: the caller holds it).
ULONG QueryLogText(
    PAPPDATA pAppData, ULONG ulRow, ULONG ulFirstCol, PCH pchBuffer, ULONG cchBuffer);
ULONG QueryLogTextLocked(
    const LogAccess& log, ULONG ulRow, ULONG ulFirstCol, PCH pchBuffer, ULONG cchBuffer);

// When the first character of row ulRow came, in milliseconds since 1970 UTC; -1 for a row that
// holds no text or lies outside the store. Any thread. Locking: the caller holds the log lock.
int64_t QueryLogTimeLocked(const LogAccess& log, ULONG ulRow);

// Stamps the rows that hold the last cchLine characters before the cursor, the cursor's row
// included, with the time now: an echoed command line takes the time of its Enter rather than
// that of its first key, and posts UM_DRAWLINES for them. Call it before the line's CR is
// appended. Any thread. Locking: takes the log lock.
void StampTypedLine(PAPPDATA pAppData, ULONG cchLine);

// The write cursor. Any thread. Locking: takes the log lock.
LogCursor QueryLogCursor();

// Empties every line, sets the cursor to (0, 0) and invalidates the view. The record is found
// through the ScrollData in the view's window word 0; without one nothing happens. Window thread.
// Locking: takes the log lock, and gives it back before it invalidates.
void ClearLog(HWND hwndView);

// Replaces the store with one of the clamped new geometry. The newest lines written so far that
// fit are kept, each cut to the new width: the rows above the cursor and the cursor's row when it
// holds text, all but one row's worth at most. The cursor goes to the start of the empty row
// after them, so that output goes on there; a growing log keeps every line. Then sends
// UM_RESIZED to hwndClient. When the new store cannot be allocated it reports so and leaves the
// old store, its geometry and the cursor unchanged. Window thread.
// Locking: takes the log lock, and gives it back before it sends UM_RESIZED.
void ResizeLog(PAPPDATA pAppData, ULONG ulLines, ULONG ulWidth);
