// The search behind DosEnumSerialPorts, on any root directories, so that it can be tried on a
// made-up device tree. Internal to the layer.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dosports {

struct Roots {
    std::string dev = "/dev";
    std::string sys = "/sys";
    std::string proc = "/proc";
    std::string lock = "/run/lock"; // UUCP lock files
    std::string udev = "/run/udev/data"; // udev's properties of each device
};

// Who asks: used to tell which nodes may be opened and which processes are others.
struct Identity {
    long uid = 0;
    long pid = 0;
    std::function<bool(long gid)> inGroup;
};

struct Port {
    std::string path; // under Roots::dev
    std::string description;
    std::string group; // for fNoAccess: the group that may read and write it, if any
    bool fInUse = false;
    bool fNoAccess = false;
    bool fNotPresent = false; // a COM name only
    bool fConsole = false; // a COM name only
    bool fUsb = false; // a USB adapter, which ModemManager may probe
    bool fModemIgnored = false; // udev tells ModemManager to leave it alone
};

// The USB vendor and product id of the adapter above the tty (ttyUSB0) in sysfs; false when it
// is no USB adapter.
bool UsbIds(const Roots& roots, const std::string& strTty, unsigned& uVendor, unsigned& uProduct);

// The processes other than who that have the node open, as their names ("ModemManager").
std::vector<std::string> Holders(
    const Roots& roots, const Identity& who, const std::string& strNode);

// The ports under the roots in the order DosEnumSerialPorts gives them.
std::vector<Port> Scan(const Roots& roots, const Identity& who);

// COM1 ... COMcNames as DosQueryComNames gives them: path "COMn", ttyS(n-1) under the roots.
std::vector<Port> ScanComNames(const Roots& roots, const Identity& who, int cNames);

} // namespace dosports
