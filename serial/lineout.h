// Command lines to the station: each in one write, and the erase of what a failed write left of
// its line in the station's input.
#pragma once

#include "base/appdata.h"

// Writes cb bytes of pch, a command line with its CR (and its LF when one is sent), to hCom in
// one write, behind the BS bytes that erase at the station what a failed write left of its line
// (the station takes BS as "erase the previous character"). Returns 0 when everything went out;
// otherwise the write's error, ERROR_WRITE_FAULT for a short one. *pcbSent is the count of pch's
// bytes that went out: when the CR is not among them, those bytes are erased first by the next
// write. Window thread.
APIRET WriteCommandLine(PAPPDATA pAppData, PCCH pch, ULONG cb, PULONG pcbSent);

// Forgets what a failed write left at the station: a break has emptied its input, and after a
// break a BS that no lead-in precedes would be an old binary command. Window thread.
void ForgetPartLine();
