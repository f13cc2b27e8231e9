// The serial ports present on this machine, for a user to choose from: found in the device
// tree and sysfs without opening any of them.
#pragma once

#include "platform/dos/doserror.h"

inline constexpr ULONG PORT_IN_USE = 0x0001; // another program holds it (lock file, open file)
inline constexpr ULONG PORT_NO_ACCESS = 0x0002; // this process may not read and write its node
inline constexpr ULONG PORT_NOT_PRESENT = 0x0004; // a COM name with no UART behind it
inline constexpr ULONG PORT_CONSOLE = 0x0008; // a COM name that is the system console
// A USB adapter that ModemManager, which runs, may probe with AT commands when it appears (no
// udev rule tells it to leave the adapter alone).
inline constexpr ULONG PORT_MODEM_PROBE = 0x0100;

#pragma pack(push, 1)
struct PORTINFO {
    CHAR szPath[260]; // the name to open, as DosOpen takes it
    CHAR szDescription[128]; // the adapter's maker and model; empty when not known
    CHAR szGroup[32]; // with PORT_NO_ACCESS: the group that may use it; empty when none may
    ULONG fl; // PORT_*
};
#pragma pack(pop)

// Lists the serial ports: the stable names under /dev/serial/by-id, then the ttyUSB and ttyACM
// nodes no stable name leads to, then the ttyS ports with a UART behind them that are not the
// system console. Fills at most cMax entries and gives the number filled in *pcPorts. Returns 0,
// or ERROR_BUFFER_OVERFLOW when more were found than fit. Opens no device; takes a few
// milliseconds. Any thread.
APIRET DosEnumSerialPorts(PORTINFO* aPorts, ULONG cMax, PULONG pcPorts);

// The COM names COM1 ... COMcNames (COMn is /dev/ttyS(n-1)), each marked PORT_NOT_PRESENT where
// no UART is behind it, PORT_CONSOLE where it is the system console, and otherwise as
// DosEnumSerialPorts marks a port; no description. Fills cNames entries. Returns 0. Opens no
// device. Any thread.
APIRET DosQueryComNames(PORTINFO* aPorts, ULONG cNames);
