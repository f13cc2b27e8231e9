// The link: (re)starting it and the reader thread that files received bytes into the log.
#pragma once

#include "app/appdata.h"

// Stops a running reader, opens the device, starts a new reader and, for a character device,
// configures the line, sends a break and posts the init string to hwndClient. Returns 1 when the
// device was opened and a reader started, else 0 (already reported). Window thread.
ULONG StartLink(PAPPDATA pAppData);

// Closes hCom and waits for the reader to end; afterwards hCom and tidReader are 0. Window thread.
void StopLink(PAPPDATA pAppData);

// The reader thread's body: reads the device until a read fails, appending what arrives.
void ReaderThread(void* pAppData);
