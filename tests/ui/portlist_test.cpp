// The device list's entries for the ports found: maker and model before the path, the marks
// after it, and the path alone for the field.
#include "ui/portlist.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The default empty group stands for a port whose group is not known to the caller; the strings
// are copied without a length check, so each must fit its field with its terminating null.
PORTINFO Port(const char* path, const char* description, ULONG fl, const char* group = "")
{
    // Zeroed first, so that a field not set below cannot vary from case to case.
    PORTINFO port {};
    std::strcpy(port.szPath, path);
    std::strcpy(port.szDescription, description);
    std::strcpy(port.szGroup, group);
    port.fl = fl;
    return port;
}

TEST(PortEntry, DescribesThePortAndMarksWhatStandsInTheWay)
{
    struct Case {
        PORTINFO port;
        const char* text;
    };
    // An empty description drops the \xC4 separator too, leaving the path first. Flags share one
    // pair of parentheses: PORT_IN_USE | PORT_NO_ACCESS with "dialout" gives "(in use, no
    // permission: dialout group)", and without a group the mark ends at "no permission".
    const Case cases[] = {
        { Port("/dev/serial/by-id/usb-FTDI_X-if00-port0", "FTDI FT232R USB UART", 0),
            "FTDI FT232R USB UART \xC4 /dev/serial/by-id/usb-FTDI_X-if00-port0" },
        { Port("/dev/ttyS1", "", 0), "/dev/ttyS1" },
        { Port("/dev/ttyUSB0", "", PORT_IN_USE), "/dev/ttyUSB0 (in use)" },
        { Port("/dev/ttyUSB0", "", PORT_NO_ACCESS, "dialout"),
            "/dev/ttyUSB0 (no permission: dialout group)" },
        { Port("/dev/ttyS2", "", PORT_NO_ACCESS), "/dev/ttyS2 (no permission)" },
        { Port("/dev/ttyACM0", "Arduino Uno", PORT_IN_USE | PORT_NO_ACCESS, "dialout"),
            "Arduino Uno \xC4 /dev/ttyACM0 (in use, no permission: dialout group)" },
        { Port("COM1", "", PORT_CONSOLE), "COM1 (console)" },
        { Port("COM2", "", PORT_NOT_PRESENT), "COM2 (not present)" },
        { Port("COM3", "", 0), "COM3" },
        { Port("COM4", "", PORT_IN_USE), "COM4 (in use)" },
    };
    for (const Case& c : cases) {
        const PortEntry entry = PortEntryOf(c.port);
        EXPECT_EQ(entry.strText, c.text);
        // The marks must not leak into the path: "COM4 (in use)" still yields "COM4".
        EXPECT_EQ(entry.strPath, c.port.szPath);
    }
}

} // namespace

namespace {

TEST(PortEntry, MarksAnAdapterModemManagerMayProbe)
{
    EXPECT_EQ(PortEntryOf(Port("/dev/ttyUSB0", "FTDI FT232R USB UART", PORT_MODEM_PROBE)).strText,
        "FTDI FT232R USB UART \xC4 /dev/ttyUSB0 (ModemManager may probe this port)");
    // The probe mark joins the others in the same parentheses, after "in use".
    EXPECT_EQ(PortEntryOf(Port("/dev/ttyACM0", "", PORT_IN_USE | PORT_MODEM_PROBE)).strText,
        "/dev/ttyACM0 (in use, ModemManager may probe this port)");
}

} // namespace
