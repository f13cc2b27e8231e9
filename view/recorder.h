// The recording of a session: everything received from the device, converted as the log's text
// is for the clipboard, each command line sent (marked), and the link's events, appended to a
// file. Received bytes come from the reader thread, which only hands them over: the recorder's
// own thread converts and writes them, so that a flood does not wait for the disk. The program's
// own lines come from the window thread and take what was received before them first, so the
// file keeps the order.
#pragma once

#include "platform/os2def.h"

// Posted to the window given to StartRecorder when a write failed; the recording has stopped
// taking text then, and the window thread should end it with StopRecorder.
inline constexpr ULONG UM_RECORDFAILED = 0x1021;

// Begins recording into hf, an open file positioned at its end, which the recorder then owns.
// With fTimeStamps each line begins with the time its first byte came (ISO 8601 in UTC, with
// milliseconds) and a blank. ulWidth is the log's width: a line that fills it goes on in the
// next row of the log, and so it goes on on the same line of the file. A recording that runs
// is stopped first. Window thread.
void StartRecorder(HFILE hf, bool fTimeStamps, ULONG ulWidth, HWND hwndNotify);

// Whether a recording runs (and has not failed). Any thread.
bool RecorderRunning();

// Received bytes, interpreted as the log interprets them (CR and FF end a line, LF is dropped,
// BS steps back, NUL shows as the byte 0xA8), later, on the recorder's thread. Cheap when no
// recording runs. Reader thread.
void RecordReceived(const void* pb, ULONG cb);

// A command line as it was sent, without its CR and LF: on a line of its own, marked "[sent] ".
// Window thread.
void RecordSent(PCCH pch, ULONG cch);

// A command line whose write failed, without its CR and LF: on a line of its own, marked
// "[not sent] ". Window thread.
void RecordNotSent(PCCH pch, ULONG cch);

// A link event ("[link lost]", "[link restored]", "[break]") on a line of its own; the file is
// written at once (a pipe's or a device's by the recorder's thread). Any thread.
void RecordEvent(PCSZ pszEvent);

// With time stamps, the station's line being received carries the answer time of its last
// character, a prompt: " [answer 42 ms]" goes after it. Nothing when the line holds more since,
// or without time stamps. Window thread.
void RecordAnswerTime(ULONG msAnswer);

// Writes what waits, the line being received included (a pipe or a device: has the recorder's
// thread write it). Returns 0, or the error of this or an earlier write (the recording has
// stopped taking text then). Never waits for a pipe that takes nothing. Window thread.
APIRET FlushRecorder();

// Whether the file being recorded to has lost its name (its folder was removed). Window thread.
bool RecorderFileGone();

// Writes what waits and closes the file. Returns 0 or the error of the last write; 0 when no
// recording ran. A pipe or a device whose last write has not ended within a moment is closed
// under it (ERROR_TIMEOUT: the rest is lost), so a stalled reader never holds the caller. Window
// thread.
APIRET StopRecorder();
