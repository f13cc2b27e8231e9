// Record to File... and Stop Recording: the recording's file dialog, its flushing once a second,
// and the end of a recording that cannot go on. Window thread only.
#pragma once

#include "base/appdata.h"

#include <string>

// The view's timer that writes the recording out.
inline constexpr ULONG ID_RECORD_FLUSH = 0x5E2;

// Asks for a file in the file dialog (its file type chooses time stamps, off at first) and
// records to it, appending, from now on. A file that cannot be opened is reported.
void RecordToFile(PAPPDATA pAppData);

// Starts recording to pszPath (appended to), with or without time stamps. Returns 0 or the
// error number after reporting it.
APIRET RecordTo(PAPPDATA pAppData, PCSZ pszPath, bool fTimeStamps);

// Whether a recording runs.
bool Recording();

// Ends the recording; what waits is written first. A failing last write is reported.
void StopRecordingByUser(PAPPDATA pAppData);

// The flush timer's tick: writes what waits, and stops the recording with a box when that fails
// or the file's folder has gone.
void RecordTick(PAPPDATA pAppData);

// UM_RECORDFAILED: a write failed; the recording stops with a box that says why.
void RecordFailed(PAPPDATA pAppData, APIRET rc);
