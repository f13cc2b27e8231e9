// The table behind HFILE: each open handle's descriptor, its wake-up eventfd and the serial
// settings the layer keeps for it. Internal to the layer.
#pragma once

#include "platform/dos/dosdevice.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace doshandle {

struct Handle {
    Handle(int fd, int wakeFd, int settingsFd, ULONG type, bool isTty, int iClaim,
        std::string sysfsDir);
    // Gives unsent output a short time, releases the claim, then closes the descriptors.
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    const int fd;
    const int wakeFd; // signalled once by DosClose
    const int settingsFd; // signalled when the device control block changes
    const ULONG type; // HANDTYPE_*
    const bool isTty;
    const int iClaim; // the exclusive claim on the tty (flag and lock file), -1 for none
    const std::string sysfsDir; // the tty's sysfs folder, empty when it has none
    std::atomic<bool> closed { false };

    // The device control block as last set: time-outs, modes and special characters. Read by
    // DosRead and DosWrite on any thread, written by DosDevIOCtl on the window thread.
    std::mutex mutex;
    DCBINFO dcb {};
    BYTE bFraction = 0;

    // A tty's receive queue, as the platform's driver keeps one: what one read of the device
    // brought beyond the caller's request, handed out by the next requests. Touched by DosRead
    // and by the input flush, under rxMutex.
    std::mutex rxMutex;
    std::array<BYTE, 4096> abRx {};
    size_t iRxFirst = 0;
    size_t iRxEnd = 0;
    // When a read last returned, and when one last handed over only a trickle (see DosRead).
    std::chrono::steady_clock::time_point tReturned {};
    std::chrono::steady_clock::time_point tTrickle {};
};

using Ref = std::shared_ptr<Handle>;

// Enters a new handle and returns its number; numbers are never issued twice.
HFILE Add(Ref handle);

// The handle, or null when the number is unknown or closed. The descriptor stays open while the
// reference lives, even across DosClose.
Ref Find(HFILE hFile);

// Takes the handle out of the table and wakes every wait on it. False for an unknown number.
bool Remove(HFILE hFile);

} // namespace doshandle
