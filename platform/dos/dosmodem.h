// ModemManager, which on many desktops probes each new USB serial adapter with AT commands for
// several seconds: a command station takes those bytes for commands, and the port is in use
// meanwhile. What a program needs to warn of it and to name it.
#pragma once

#include "platform/dos/doserror.h"

// Whether ModemManager runs: its name org.freedesktop.ModemManager1 has an owner on the system
// bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket). Asks the bus daemon itself, which
// answers at once; a daemon that does not answer within 250 ms counts as none. Any thread.
BOOL DosModemManagerRunning();

// The name of a process other than this one that has the device (named as for DosOpen) open,
// "ModemManager" for instance. Returns 0, ERROR_FILE_NOT_FOUND when no other process has it
// open (or the node is not there), ERROR_BUFFER_OVERFLOW when the name does not fit.
APIRET DosQueryDeviceHolder(PCSZ pszDevice, PSZ pszName, ULONG cbName);

// The USB vendor and product id of the adapter behind a serial device, as sysfs gives them.
// Returns 0, or ERROR_FILE_NOT_FOUND when the device is no USB adapter.
APIRET DosQueryUsbIds(PCSZ pszDevice, USHORT* pusVendor, USHORT* pusProduct);

// What DosQueryModemManagerHold finds, from the surest to a guess.
inline constexpr ULONG MMHOLD_NONE = 0; // nothing points to ModemManager
inline constexpr ULONG MMHOLD_PROCESS = 1; // a process named ModemManager has it open
inline constexpr ULONG MMHOLD_MODEM = 2; // ModemManager has it as a port of a modem it found
inline constexpr ULONG MMHOLD_PERHAPS = 3; // ModemManager runs and may probe this USB adapter

// Whether ModemManager is what holds a device (named as for DosOpen) that another program has
// open, for a message. The process is seen where its open files are readable (the same user);
// ModemManager, which runs as root, is asked over the system bus for the ports of the modems it
// has found (never started by the asking), its answers waited for 250 ms in all. While it
// still probes an adapter it has no modem to name: the rule of DosEnumSerialPorts's
// PORT_MODEM_PROBE then makes MMHOLD_PERHAPS. Returns 0, ERROR_INVALID_PARAMETER. Any thread.
APIRET DosQueryModemManagerHold(PCSZ pszDevice, PULONG pulHold);
