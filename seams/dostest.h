// Test seam of the device services: lets a test see every driver request with its packets, fail
// one, and have the serial driver report hardware buffering as a UART with or without a FIFO
// would, or another highest bit rate. Only tests and benchmarks link it.
#pragma once

#include "platform/os2def.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The path DosOpen opens for a device name (nothing is opened).
std::string DosTestDevicePath(PCSZ pszName);

struct DosIoctlRecord {
    HFILE hDevice;
    ULONG category;
    ULONG function;
    std::vector<BYTE> params; // the parameter packet as the caller passed it
    std::vector<BYTE> data; // the data packet as the request left it
    APIRET rc;
    std::chrono::steady_clock::time_point time; // when the request returned
};

// Called on the calling thread after every DosDevIOCtl request. An empty function: none.
void DosTestSetIoctlObserver(std::function<void(const DosIoctlRecord&)> observer);

// Called on the reading thread after every DosRead with its handle, result and count. An empty
// function: none.
void DosTestSetReadObserver(std::function<void(HFILE hFile, APIRET rc, ULONG cbRead)> observer);

// Makes requests of this category and function fail with rc without reaching the driver;
// rc 0 lets them through again.
void DosTestFailIoctl(ULONG category, ULONG function, APIRET rc);

// Makes setting DTR or RTS inside ASYNC_SETDCBINFO fail with rc, as a driver that refuses the
// modem lines would; rc 0 lets them through again.
void DosTestFailModemLines(APIRET rc);

// Bits 3-7 of fbTimeout that ASYNC_GETDCBINFO reports, whatever the driver offers (bits 3-4
// nonzero: a UART with a FIFO, 0: none); -1 asks the driver again.
void DosTestSetReportedBuffering(int bits);

// The directory where exclusive opens take their UUCP lock files (/run/lock), and the lock
// file's name for a device name.
void DosTestSetLockDirectory(const std::string& strDir);
std::string DosTestLockFileName(PCSZ pszName);

// Makes every tty's output queue report cb bytes that never drain until the next output
// flush, as a line with CTS held off would; the count that is left.
void DosTestSetStuckOutput(ULONG cb);
ULONG DosTestStuckOutput();

// The highest bit rate that ASYNC_EXTGETBAUDRATE reports, whatever the driver offers; 0 asks
// the driver again.
void DosTestSetReportedMaxRate(ULONG ulRate);

// The modem status byte that ASYNC_GETMODEMINPUT reports on any tty, a pty included (which has
// no modem lines); -1 asks the driver again.
void DosTestSetModemInput(int bits);

// Removes the observer and every failure and override.
void DosTestReset();
