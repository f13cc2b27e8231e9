// The serial ports found on a made-up device tree: stable by-id names with the adapter's maker
// and model from sysfs (or from the name), ttyUSB and ttyACM nodes, ttyS ports with and without
// a UART, the console left out, and the marks for a port in use and one without permission.
#include "platform/dos/dosports.h"
#include "platform/dos/internal/dosportscan.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

class Ports : public ::testing::Test {
protected:
    void SetUp() override
    {
        roots.dev = (tmp.path() / "dev").string();
        roots.sys = (tmp.path() / "sys").string();
        roots.proc = (tmp.path() / "proc").string();
        roots.lock = (tmp.path() / "lock").string();
        for (const char* dir : { "dev/serial/by-id", "sys/class/tty", "proc", "lock" })
            fs::create_directories(tmp.path() / dir);
        who.uid = 1000;
        who.pid = ::getpid();
        who.inGroup = [](long) { return false; };
    }

    // A device node (a plain file here) that anyone may read and write unless told otherwise.
    void Node(const std::string& name, unsigned mode = 0666)
    {
        WriteFile(tmp.path() / "dev" / name, "");
        ::chmod((tmp.path() / "dev" / name).c_str(), mode);
    }
    // The tty's class entry in sysfs, with the device directory it leads to.
    void SysTty(
        const std::string& name, const std::string& deviceDir = {}, const std::string& type = {})
    {
        const fs::path cls = tmp.path() / "sys/class/tty" / name;
        fs::create_directories(cls);
        if (!type.empty())
            WriteFile(cls / "type", type + "\n");
        if (!deviceDir.empty()) {
            fs::create_directories(tmp.path() / "sys" / deviceDir);
            fs::create_directory_symlink(tmp.path() / "sys" / deviceDir, cls / "device");
        }
    }
    void UsbDevice(const std::string& dir, const std::string& maker, const std::string& product)
    {
        fs::create_directories(tmp.path() / "sys" / dir);
        WriteFile(tmp.path() / "sys" / dir / "manufacturer", maker + "\n");
        WriteFile(tmp.path() / "sys" / dir / "product", product + "\n");
    }
    std::string Dev(const std::string& name) const { return roots.dev + "/" + name; }

    TempDir tmp { "pelmar-ports" };
    dosports::Roots roots;
    dosports::Identity who;
};

TEST_F(Ports, TheTreesPortsInOrderWithTheirDescriptionsAndMarks)
{
    // An FTDI adapter with a stable name; its maker and model are in the USB device's sysfs.
    Node("ttyUSB0");
    UsbDevice("devices/usb1/1-1", "FTDI", "FT232R USB UART");
    SysTty("ttyUSB0", "devices/usb1/1-1/1-1:1.0/ttyUSB0");
    fs::create_symlink("../../ttyUSB0",
        tmp.path() / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0");
    // A stable name whose sysfs says nothing: the name itself is the description.
    Node("ttyUSB3");
    fs::create_symlink(
        "../../ttyUSB3", tmp.path() / "dev/serial/by-id/usb-Prolific_PL2303-if00-port0");
    // Without stable names; the second one is open in another process.
    Node("ttyUSB1");
    Node("ttyUSB10");
    fs::create_directories(tmp.path() / "proc/4242/fd");
    fs::create_symlink(fs::canonical(Dev("ttyUSB10")), tmp.path() / "proc/4242/fd/5");
    // A CDC modem with a lock file of a live process (this test's parent).
    Node("ttyACM0");
    UsbDevice("devices/usb1/1-2", "Arduino (www.arduino.cc)", "Uno");
    SysTty("ttyACM0", "devices/usb1/1-2/1-2:1.0");
    WriteFile(tmp.path() / "lock/LCK..ttyACM0", "     " + std::to_string(::getppid()) + "\n");
    // A stale lock names no process: not in use.
    Node("ttyACM1");
    WriteFile(tmp.path() / "lock/LCK..ttyACM1", "  999999999\n");
    // Four ttyS: the console, one without a UART, one with and no permission for a stranger,
    // one with a UART whose node is gone.
    for (const char* name : { "ttyS0", "ttyS1", "ttyS2" })
        Node(name, std::string(name) == "ttyS2" ? 0660 : 0666);
    SysTty("ttyS0", {}, "4");
    SysTty("ttyS1", {}, "0");
    SysTty("ttyS2", {}, "4");
    SysTty("ttyS3", {}, "4");
    fs::create_directories(tmp.path() / "sys/class/tty/console");
    WriteFile(tmp.path() / "sys/class/tty/console/active", "tty0 ttyS0\n");
    // Not serial ports.
    Node("tty1");
    Node("ttyUSBx");

    struct stat st { };
    ASSERT_EQ(::stat(Dev("ttyS2").c_str(), &st), 0);
    const group* pgr = ::getgrgid(st.st_gid);
    const std::string group = pgr ? pgr->gr_name : std::to_string(st.st_gid);

    struct Expected {
        std::string path;
        std::string description;
        bool fInUse;
        bool fNoAccess;
        std::string group;
    };
    const std::vector<Expected> expected = {
        { Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A5069RR4-if00-port0"), "FTDI FT232R USB UART",
            false, false, "" },
        { Dev("serial/by-id/usb-Prolific_PL2303-if00-port0"), "Prolific PL2303", false, false, "" },
        { Dev("ttyUSB1"), "", false, false, "" },
        { Dev("ttyUSB10"), "", true, false, "" },
        { Dev("ttyACM0"), "Arduino (www.arduino.cc) Uno", true, false, "" },
        { Dev("ttyACM1"), "", false, false, "" },
        { Dev("ttyS2"), "", false, true, group },
    };
    const std::vector<dosports::Port> ports = dosports::Scan(roots, who);
    ASSERT_EQ(ports.size(), expected.size());
    for (size_t i = 0; i < ports.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(ports[i].path, expected[i].path);
        EXPECT_EQ(ports[i].description, expected[i].description);
        EXPECT_EQ(ports[i].fInUse, expected[i].fInUse);
        EXPECT_EQ(ports[i].fNoAccess, expected[i].fNoAccess);
        EXPECT_EQ(ports[i].group, expected[i].group);
    }
}

TEST_F(Ports, PermissionFollowsOwnerGroupAndOthersAsTheKernelDecides)
{
    Node("ttyUSB0", 0660);
    // An owner that is not root, who may open anything: another user where this is root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Dev("ttyUSB0").c_str(), 1001, gid_t(-1)), 0);
    }
    struct stat st { };
    ASSERT_EQ(::stat(Dev("ttyUSB0").c_str(), &st), 0);
    struct Case {
        const char* name;
        long uid;
        bool fInGroup;
        unsigned mode;
        bool fNoAccess;
        bool fGroupNamed;
    };
    const Case cases[] = {
        { "root may always", 0, false, 0600, false, false },
        { "the owner", long(st.st_uid), false, 0600, false, false },
        { "the owner without write", long(st.st_uid), true, 0466, true, true },
        { "a member of the group", 1000, true, 0660, false, false },
        { "a stranger: the group is named", 1000, false, 0660, true, true },
        { "a stranger, the group may not either", 1000, false, 0600, true, false },
        { "a stranger where all may", 1000, false, 0666, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(Dev("ttyUSB0").c_str(), c.mode);
        who.uid = c.uid;
        who.inGroup = [&](long gid) { return c.fInGroup && gid == long(st.st_gid); };
        const std::vector<dosports::Port> ports = dosports::Scan(roots, who);
        ASSERT_EQ(ports.size(), 1u);
        EXPECT_EQ(ports[0].fNoAccess, c.fNoAccess);
        EXPECT_EQ(!ports[0].group.empty(), c.fGroupNamed);
    }
}

TEST_F(Ports, TheComNamesAreMarkedWhereNoUartIsOrTheConsole)
{
    // COM1 the console, COM2 with no UART, COM3 with one, COM4 with one and open in another
    // process, COM5 with one and no permission, COM6 a UART whose node is gone, COM7 and COM8
    // nothing at all.
    for (const char* name : { "ttyS0", "ttyS1", "ttyS2", "ttyS3" })
        Node(name);
    Node("ttyS4", 0660);
    SysTty("ttyS0", {}, "4");
    SysTty("ttyS1", {}, "0");
    for (const char* name : { "ttyS2", "ttyS3", "ttyS4", "ttyS5" })
        SysTty(name, {}, "4");
    fs::create_directories(tmp.path() / "proc/4242/fd");
    fs::create_symlink(fs::canonical(Dev("ttyS3")), tmp.path() / "proc/4242/fd/5");
    fs::create_directories(tmp.path() / "sys/class/tty/console");
    WriteFile(tmp.path() / "sys/class/tty/console/active", "tty0 ttyS0\n");

    struct Expected {
        const char* path;
        bool fConsole;
        bool fNotPresent;
        bool fInUse;
        bool fNoAccess;
    };
    const Expected expected[] = {
        { "COM1", true, false, false, false },
        { "COM2", false, true, false, false },
        { "COM3", false, false, false, false },
        { "COM4", false, false, true, false },
        { "COM5", false, false, false, true },
        { "COM6", false, true, false, false },
        { "COM7", false, true, false, false },
        { "COM8", false, true, false, false },
    };
    const std::vector<dosports::Port> ports = dosports::ScanComNames(roots, who, 8);
    ASSERT_EQ(ports.size(), 8u);
    for (size_t i = 0; i < ports.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(ports[i].path, expected[i].path);
        EXPECT_EQ(ports[i].fConsole, expected[i].fConsole);
        EXPECT_EQ(ports[i].fNotPresent, expected[i].fNotPresent);
        EXPECT_EQ(ports[i].fInUse, expected[i].fInUse);
        EXPECT_EQ(ports[i].fNoAccess, expected[i].fNoAccess);
        EXPECT_TRUE(ports[i].description.empty());
    }

    // This machine's own names: each one is marked at most as one of the two.
    PORTINFO names[8];
    ASSERT_EQ(DosQueryComNames(names, 8), NO_ERROR);
    for (ULONG i = 0; i < 8; ++i) {
        EXPECT_EQ(std::string(names[i].szPath), "COM" + std::to_string(i + 1));
        EXPECT_NE(names[i].fl & (PORT_CONSOLE | PORT_NOT_PRESENT), PORT_CONSOLE | PORT_NOT_PRESENT);
    }
}

TEST_F(Ports, AnEmptyTreeHasNoPortsAndTheMachinesOwnListFits)
{
    EXPECT_TRUE(dosports::Scan(roots, who).empty());
    PORTINFO ports[64];
    ULONG c = 99;
    EXPECT_EQ(DosEnumSerialPorts(ports, 64, &c), NO_ERROR);
    EXPECT_LE(c, 64u);
    for (ULONG i = 0; i < c; ++i)
        EXPECT_EQ(std::string(ports[i].szPath).rfind("/dev/", 0), 0u) << ports[i].szPath;
    EXPECT_EQ(DosEnumSerialPorts(nullptr, 1, &c), ERROR_INVALID_PARAMETER);
}

} // namespace

namespace {

// Which ports ModemManager may probe: USB adapters, unless udev's database tells it to leave one
// alone; the vendor and product ids for the rule that does, from the USB device in sysfs.
TEST_F(Ports, UsbAdaptersAreMarkedForModemManagerUnlessUdevIgnoresThem)
{
    struct Adapter {
        const char* tty;
        const char* udev; // the tty's udev properties; nullptr for no entry
        bool fIgnored;
    };
    const Adapter adapters[] = {
        { "ttyUSB0", nullptr, false },
        { "ttyUSB1", "E:ID_VENDOR_ID=0403\nE:ID_MM_DEVICE_IGNORE=1\n", true },
        { "ttyACM0", "E:ID_MM_PORT_IGNORE=1\n", true },
        { "ttyACM1", "E:ID_MM_DEVICE_IGNORE=0\n", false },
    };
    roots.udev = (tmp.path() / "udev").string();
    fs::create_directories(roots.udev);
    int minor = 0;
    for (const Adapter& a : adapters) {
        const std::string usb = "devices/usb1/1-" + std::to_string(++minor);
        Node(a.tty);
        UsbDevice(usb, "FTDI", "FT232R USB UART");
        WriteFile(tmp.path() / "sys" / usb / "idVendor", "0403\n");
        WriteFile(tmp.path() / "sys" / usb / "idProduct", "60" + std::to_string(minor) + "1\n");
        SysTty(a.tty, usb + "/1-1:1.0/" + a.tty);
        const std::string dev = "188:" + std::to_string(minor);
        WriteFile(tmp.path() / "sys/class/tty" / a.tty / "dev", dev + "\n");
        if (a.udev)
            WriteFile(fs::path(roots.udev) / ("c" + dev), a.udev);
    }
    // A serial port on the main board is no USB adapter.
    Node("ttyS0");
    SysTty("ttyS0", "devices/platform/serial8250/tty/ttyS0", "4");

    const std::vector<dosports::Port> ports = dosports::Scan(roots, who);
    ASSERT_EQ(ports.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(adapters[i].tty);
        EXPECT_TRUE(ports[i].fUsb);
        EXPECT_EQ(ports[i].fModemIgnored, adapters[i].fIgnored);
        unsigned uVendor = 0;
        unsigned uProduct = 0;
        ASSERT_TRUE(dosports::UsbIds(roots, adapters[i].tty, uVendor, uProduct));
        EXPECT_EQ(uVendor, 0x0403u);
        EXPECT_EQ(uProduct, 0x6011u + 0x10u * unsigned(i));
    }
    EXPECT_EQ(ports[4].path, Dev("ttyS0"));
    EXPECT_FALSE(ports[4].fUsb);
    unsigned uVendor = 0;
    unsigned uProduct = 0;
    EXPECT_FALSE(dosports::UsbIds(roots, "ttyS0", uVendor, uProduct));
}

} // namespace
