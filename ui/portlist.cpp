// The device list's entries for the serial ports present.
#include "ui/portlist.h"

#include <cstdio>

namespace {

constexpr ULONG MAX_PORTS = 64;
constexpr const char* DASH = " \xC4 "; // code page 437's horizontal line

} // namespace

PortEntry PortEntryOf(const PORTINFO& port)
{
    PortEntry entry;
    entry.strPath = port.szPath;
    if (port.szDescription[0] != '\0')
        entry.strText = std::string(port.szDescription) + DASH;
    entry.strText += port.szPath;
    std::string marks;
    if (port.fl & PORT_NOT_PRESENT)
        marks = "not present";
    if (port.fl & PORT_CONSOLE)
        marks = "console";
    if (port.fl & PORT_IN_USE)
        marks = "in use";
    if (port.fl & PORT_NO_ACCESS) {
        if (!marks.empty())
            marks += ", ";
        marks += port.szGroup[0] != '\0' ? "no permission: " + std::string(port.szGroup) + " group"
                                         : std::string("no permission");
    }
    if (port.fl & PORT_MODEM_PROBE) {
        if (!marks.empty())
            marks += ", ";
        marks += "ModemManager may probe this port";
    }
    if (!marks.empty())
        entry.strText += " (" + marks + ")";
    return entry;
}

std::vector<PortEntry> PortEntries()
{
    std::vector<PORTINFO> ports(MAX_PORTS);
    ULONG cPorts = 0;
    // More ports than that are cut off: the list would be too long to choose from anyway.
    DosEnumSerialPorts(ports.data(), MAX_PORTS, &cPorts);
    std::vector<PortEntry> entries;
    for (ULONG i = 0; i < cPorts; ++i)
        entries.push_back(PortEntryOf(ports[i]));
    return entries;
}

std::vector<PortEntry> ComNameEntries(ULONG cNames)
{
    std::vector<PORTINFO> names(cNames);
    const bool fScanned = DosQueryComNames(names.data(), cNames) == NO_ERROR;
    std::vector<PortEntry> entries;
    for (ULONG i = 0; i < cNames; ++i) {
        // Without a scan the names stand unmarked, as the list has always shown them.
        if (!fScanned) {
            names[i] = PORTINFO {};
            std::snprintf(names[i].szPath, sizeof names[i].szPath, "COM%u", unsigned(i + 1));
        }
        entries.push_back(PortEntryOf(names[i]));
    }
    return entries;
}
