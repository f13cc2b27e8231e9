// The serial port: opening it, configuring the line, the break and the driver's highest rate.
// Window thread only, but for OpenDevice; every failure is reported here, once.
#pragma once

#include "base/appdata.h"
#include "platform/dos/dosmodem.h"

inline constexpr HFILE HFILE_INVALID = HFILE(-1);
inline constexpr USHORT READ_TIMEOUT = 100; // hundredths of a second: about 1 s

// Opens pszDevice for reading and writing, exclusively. Returns the handle, or HFILE_INVALID
// after reporting "Couldn't open '%s'" with a second line that says why (a missing adapter,
// a group the user is not in, another program holding the port, ModemManager named where it
// holds it or may). Does not store the handle. A device in use asks ModemManager over the
// system bus, its answers waited for 250 ms in all.
HFILE OpenPort(PAPPDATA pAppData);

// Opens pszDevice for reading and writing, exclusively, without a word to the user and without
// telling the status line. Returns 0 with the handle in *phf, or the open's error number (*phf
// unchanged; ERROR_SHARING_VIOLATION while another program holds the device). Any thread; for
// a network port it waits up to the connect bound (3 s).
APIRET OpenDevice(PCSZ pszDevice, PHFILE phf);

// The status line's short word for an open's failure ("refused", "unknown host", "no answer"),
// the same failures that OpenPort's message explains; nullptr for an error it has no word for.
// ulHold, what the open found of ModemManager (MMHOLD_*), names it for a device in use.
PCSZ OpenFailureWord(APIRET rc, ULONG ulHold = MMHOLD_NONE);

// Tells the status line how an open ended: the error and what was found of ModemManager are
// kept for its "not open" text and shown at once, and the start's open no longer runs
// (NoteConnecting). Window thread.
void NoteTryResult(APIRET rc, ULONG ulHold = MMHOLD_NONE);

// What the last open found of ModemManager (MMHOLD_*): OpenPort asks when the device is in
// use, a reconnect's try does not. Window thread.
ULONG LastOpenHold();

// Writes the device control block (time-outs, handshakes, buffering) and the line control.
// Returns 0, or the error number of the first request that failed.
ULONG ConfigurePort(PAPPDATA pAppData);

// Sets the bit rate from the LineSpeed block. Returns 0 or the error number.
ULONG SetLineSpeed(PAPPDATA pAppData);

// Whether pszDevice names a raw TCP port ("tcp://HOST:PORT", any case): bytes only, neither a
// break nor line settings reach the station's port.
bool IsRawTcpName(PCSZ pszDevice);

// What the log shows where a break could not be sent.
inline constexpr PCSZ BREAK_NOT_SENT_MARK = "[break not sent: raw TCP]";

// The highest bit rate the driver supports, or 0 for no open device or one that is not a device.
ULONG QueryMaxSpeed(PAPPDATA pAppData);
