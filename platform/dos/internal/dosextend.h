// The points where a library linked beside the device services may watch them or stand in for
// a driver's answer, filled as the window system's are (platform/pm/internal/core/pmextend.h): from
// static initialisers, before main, and left alone afterwards. The layer fills none. Internal to
// platform/dos and to the libraries built on it.
#pragma once

#include "platform/os2def.h"

#include <string>

namespace dos {

struct Extension {
    // Before a driver request reaches the handle's device: returning true stands in for it,
    // with *prc its result. Calling thread.
    bool (*ioctlStandIn)(ULONG category, ULONG function, APIRET* prc) = nullptr;
    // After every driver request, with the packets as the request left them. Calling thread.
    void (*ioctlDone)(HFILE hDevice, ULONG category, ULONG function, const BYTE* pbParams,
        ULONG cbParams, const BYTE* pbData, ULONG cbData, APIRET rc)
        = nullptr;
    // After every DosRead, on the reading thread.
    void (*readDone)(HFILE hFile, APIRET rc, ULONG cbRead) = nullptr;

    // A tty's answers: bits 3-7 of fbTimeout to report (-1: the driver's own), the failure of
    // setting DTR or RTS (0: none), the highest bit rate (0: the driver's own). Any thread.
    int (*reportedBuffering)() = nullptr;
    APIRET (*modemLineFailure)() = nullptr;
    ULONG (*reportedMaxRate)() = nullptr;
    // The modem status byte any device is to report (-1: its own). Any thread.
    int (*reportedModemInput)() = nullptr;
    // The bytes a tty's output queue is to report as waiting (0: what the driver says), and
    // its output flushed. Any thread.
    unsigned long (*stuckOutput)() = nullptr;
    void (*outputFlushed)() = nullptr;

    // The directory of the UUCP lock files, in place of /run/lock. Any thread.
    std::string (*lockDirectory)() = nullptr;
};

// The one table, constant-initialised.
Extension& Extensions();

} // namespace dos
