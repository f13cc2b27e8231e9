// The device list's entries for the serial ports present: what the list shows and the path that
// picking the entry puts into the field. Window thread.
#pragma once

#include "platform/dos/dosports.h"

#include <string>
#include <vector>

struct PortEntry {
    std::string strText; // "FTDI FT232R USB UART - /dev/serial/by-id/usb-FTDI_... (in use)"
    std::string strPath;
};

// The entry of one port: its maker and model before the path, and the marks "in use" and
// "no permission: <group> group" (or "no permission" when no group may use it) after it; for a
// COM name "not present" or "console" instead.
PortEntry PortEntryOf(const PORTINFO& port);

// The entries of the ports present now, in the order the device layer finds them.
std::vector<PortEntry> PortEntries();

// The entries of COM1 ... COMcNames, each marked where the scan found no UART behind it or found
// the console there; the path is the COM name.
std::vector<PortEntry> ComNameEntries(ULONG cNames);
