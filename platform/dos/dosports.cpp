// Finding the serial ports: directory listings of the device tree, the kernel's view of each
// tty in sysfs, UUCP lock files and other processes' open files. Nothing is opened but
// directories and small text files.
#include "platform/dos/dosports.h"
#include "platform/dos/dosmodem.h"
#include "platform/dos/internal/dosportscan.h"

#include "platform/internal/dossys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace dosports {

namespace {

// The entries of a directory by name; none when it cannot be read.
std::vector<std::string> List(const std::string& strDir)
{
    std::vector<std::string> names;
    std::error_code ec;
    // An error part way ends the loop and keeps the names read so far. The order is whatever the
    // file system gives, so callers that show the names sort them.
    for (fs::directory_iterator it(strDir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// A small text file's first line, without its line end; empty when it cannot be read.
std::string ReadLine(const std::string& strPath)
{
    // O_NONBLOCK keeps the open from hanging should the path be a FIFO with no writer; O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile by another thread.
    const int fd = dossys::Open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    char ach[256] = {};
    const long cb = dossys::Read(fd, ach, sizeof ach - 1);
    dossys::Close(fd);
    // A failed read gives a negative count, taken as 0 and so as empty text. One read of at most
    // 255 bytes is made, so a longer line is cut.
    std::string text(ach, size_t(std::max(cb, 0L)));
    text.resize(std::min(text.find('\n'), text.size()));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// Gives the one spelling of a node by which Scan recognises duplicates and matches open files. A
// path that cannot be resolved is returned as it came, so the result can still be used as a key.
std::string Canonical(const std::string& strPath)
{
    std::error_code ec;
    const fs::path p = fs::canonical(strPath, ec);
    return ec ? strPath : p.string();
}

// ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b)
{
    const size_t ia = a.find_first_of("0123456789");
    const size_t ib = b.find_first_of("0123456789");
    // Numbers are compared only when the text before the first digit is the same; otherwise plain
    // text order applies.
    if (ia == std::string::npos || ib == std::string::npos || a.compare(0, ia, b, 0, ib) != 0)
        return a < b;
    const unsigned long na = std::strtoul(a.c_str() + ia, nullptr, 10);
    const unsigned long nb = std::strtoul(b.c_str() + ib, nullptr, 10);
    // Equal numbers written differently, as 2 and 02, fall back to text order, so that two
    // different names never compare as equal.
    return na != nb ? na < nb : a < b;
}

// A digit must follow the prefix directly: "ttyS" takes ttyS0 but leaves out ttySAC0 and a bare
// ttyS.
std::vector<std::string> Matching(const std::vector<std::string>& names, std::string_view prefix)
{
    std::vector<std::string> found;
    for (const std::string& name : names)
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0
            && std::isdigit(static_cast<unsigned char>(name[prefix.size()])))
            found.push_back(name);
    std::sort(found.begin(), found.end(), NaturalLess);
    return found;
}

// The first directory up from the tty's device in sysfs (at most five) that has pszFile with
// something in it, or empty.
fs::path DeviceDirWith(const Roots& roots, const std::string& strTty, const char* pszFile)
{
    std::error_code ec;
    // The "device" link is resolved first, so that parent_path climbs the real device tree and not
    // /class/tty. A tty without a device behind it fails here and gives an empty path.
    fs::path dir = fs::canonical(roots.sys + "/class/tty/" + strTty + "/device", ec);
    if (ec)
        return {};
    const fs::path sysRoot = fs::canonical(roots.sys, ec);
    // The climb also ends at the sysfs root or the file system root, so no file outside the device
    // tree is taken for a device's.
    for (int i = 0; i < 5 && !dir.empty() && dir != sysRoot && dir != dir.root_path(); ++i) {
        if (!ReadLine((dir / pszFile).string()).empty())
            return dir;
        dir = dir.parent_path();
    }
    return {};
}

// Maker and model from the USB device above the tty in sysfs: the first directory up from the
// tty's device that has a "product" file.
std::string SysfsDescription(const Roots& roots, const std::string& strTty)
{
    const fs::path dir = DeviceDirWith(roots, strTty, "product");
    if (dir.empty())
        return {};
    const std::string product = ReadLine((dir / "product").string());
    const std::string maker = ReadLine((dir / "manufacturer").string());
    // The product is known to have text, since DeviceDirWith looked for that; the maker may be
    // missing.
    return maker.empty() ? product : maker + " " + product;
}

// What a udev stable name says when sysfs does not: usb-FTDI_FT232R_USB_UART_A50-if00-port0
// gives "FTDI FT232R USB UART A50".
std::string NameDescription(std::string name)
{
    for (std::string_view bus : { "usb-", "pci-", "platform-" })
        if (name.compare(0, bus.size(), bus) == 0) {
            name.erase(0, bus.size());
            break;
        }
    // The last "-if" starts the interface part, so "-if00-port0" is cut off in one go. A match at
    // index 0 is left alone, as cutting there would leave nothing.
    if (const size_t iIf = name.rfind("-if"); iIf != std::string::npos && iIf > 0)
        name.resize(iIf);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

// The USB device's directory above the tty in sysfs: the first one up that has an idVendor.
fs::path UsbDeviceDir(const Roots& roots, const std::string& strTty)
{
    return DeviceDirWith(roots, strTty, "idVendor");
}

// udev's database says ModemManager is to leave the tty alone (ID_MM_DEVICE_IGNORE, which the
// usual rule sets, or ID_MM_PORT_IGNORE).
bool ModemIgnored(const Roots& roots, const std::string& strTty)
{
    // The dev file holds major:minor, which with a 'c' for character device names the database
    // entry: 188:0 is looked up as c188:0.
    const std::string dev = ReadLine(roots.sys + "/class/tty/" + strTty + "/dev");
    if (dev.empty())
        return false;
    std::ifstream in(roots.udev + "/c" + dev);
    std::string line;
    while (std::getline(in, line))
        if (line == "E:ID_MM_DEVICE_IGNORE=1" || line == "E:ID_MM_PORT_IGNORE=1")
            return true;
    return false;
}

// The lock file's name: the node's path below the device root, each '/' an '_'.
std::string LockName(const Roots& roots, const std::string& strNode)
{
    std::string rel = strNode;
    // The node is canonical, so the root has to be as well for the prefix to match. The added '/'
    // keeps a root of /dev from matching /dev2. Under /dev, /dev/ttyUSB0 gives LCK..ttyUSB0 and
    // /dev/pts/3 gives LCK..pts_3.
    const std::string devRoot = Canonical(roots.dev) + "/";
    if (rel.compare(0, devRoot.size(), devRoot) == 0)
        rel.erase(0, devRoot.size());
    std::replace(rel.begin(), rel.end(), '/', '_');
    return "LCK.." + rel;
}

bool IsOtherProcess(const std::string& name, const Identity& who)
{
    // Process directories are the all-digit names. The test for empty is needed because all_of is
    // true for an empty range.
    return !name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)
        && std::strtol(name.c_str(), nullptr, 10) != who.pid;
}

bool LockedByOther(const Roots& roots, const Identity& who, const std::string& strNode)
{
    const std::string text = ReadLine(roots.lock + "/" + LockName(roots, strNode));
    const long pid = std::strtol(text.c_str(), nullptr, 10);
    // A missing or unreadable lock file gives 0 and counts as no lock, and so does a stale one
    // whose process has ended. strtol skips the blanks that pad the number in such files.
    return pid > 0 && pid != who.pid && dossys::ProcessExists(pid);
}

// The nodes that other processes have open, as far as this process may look at them.
std::set<std::string> OpenedByOthers(const Roots& roots, const Identity& who)
{
    // Walks the descriptors of each other process once, so that Scan can then test many ports by a
    // set lookup. A process whose fd directory may not be read adds nothing, which is why the lock
    // files are asked too.
    std::set<std::string> nodes;
    for (const std::string& name : List(roots.proc)) {
        if (!IsOtherProcess(name, who))
            continue;
        const std::string fdDir = roots.proc + "/" + name + "/fd";
        for (const std::string& fd : List(fdDir)) {
            std::error_code ec;
            const fs::path target = fs::read_symlink(fdDir + "/" + fd, ec);
            // Sockets and pipes have targets such as "socket:[1234]", which are not absolute paths
            // and are left out.
            if (!ec && target.is_absolute())
                nodes.insert(target.string());
        }
    }
    return nodes;
}

// Whether who may read and write the node, as the kernel decides for an open.
void CheckAccess(const Identity& who, const std::string& strNode, Port& port)
{
    struct stat st { };
    // With no node to judge, the port stays unmarked.
    if (dossys::Stat(strNode.c_str(), &st) != 0)
        return;
    constexpr unsigned RW_USER = S_IRUSR | S_IWUSR;
    constexpr unsigned RW_GROUP = S_IRGRP | S_IWGRP;
    constexpr unsigned RW_OTHER = S_IROTH | S_IWOTH;
    bool fMay = true;
    if (who.uid != 0) {
        // The first class that fits decides alone, as in the kernel: an owner without both bits is
        // refused even if the group has them. With mode 0660, a user who is neither owner nor in
        // the group falls to the last class and gets no access.
        if (long(st.st_uid) == who.uid)
            fMay = (st.st_mode & RW_USER) == RW_USER;
        else if (who.inGroup && who.inGroup(long(st.st_gid)))
            fMay = (st.st_mode & RW_GROUP) == RW_GROUP;
        else
            fMay = (st.st_mode & RW_OTHER) == RW_OTHER;
    }
    if (fMay)
        return;
    port.fNoAccess = true;
    // The group is given only when joining it would help, that is when it has both read and write.
    // Without a name for it the number stands in.
    if ((st.st_mode & RW_GROUP) == RW_GROUP && !dossys::GroupName(long(st.st_gid), port.group))
        port.group = std::to_string(st.st_gid);
}

bool IsConsole(const Roots& roots, const std::string& strTty)
{
    const std::string active = ReadLine(roots.sys + "/class/tty/console/active");
    size_t i = 0;
    while (i < active.size()) {
        const size_t iEnd = std::min(active.find(' ', i), active.size());
        // Whole names are compared, so in "tty0 ttyS10" the name ttyS1 is not found.
        if (active.compare(i, iEnd - i, strTty) == 0)
            return true;
        i = iEnd + 1;
    }
    return false;
}

// A ttyS port is there when the kernel found a UART behind it (its type is not 0, unknown).
bool HasUart(const Roots& roots, const std::string& strTty)
{
    const std::string type = ReadLine(roots.sys + "/class/tty/" + strTty + "/type");
    return !type.empty() && std::strtol(type.c_str(), nullptr, 10) != 0;
}

} // namespace

// Collects ports in three passes, stable names first, and a later pass adds just the nodes not yet
// listed; a by-id link and the ttyUSB0 it leads to thus become one port. The marks are set
// afterwards, once the list is complete.
std::vector<Port> Scan(const Roots& roots, const Identity& who)
{
    std::vector<Port> ports;
    std::vector<std::string> nodes; // canonical, one per port
    std::set<std::string> listed;
    // Adding through this one place keeps ports[i] and nodes[i] in step, which the marking loops
    // below rely on.
    const auto add
        = [&](const std::string& strPath, const std::string& strNode, std::string strDescription) {
              Port port;
              port.path = strPath;
              port.description = std::move(strDescription);
              ports.push_back(std::move(port));
              nodes.push_back(strNode);
              listed.insert(strNode);
          };

    const std::string byId = roots.dev + "/serial/by-id";
    std::vector<std::string> links = List(byId);
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        const std::string strNode = Canonical(byId + "/" + link);
        // Several links may lead to one node; the first in sorted order gives the port its path.
        if (listed.count(strNode))
            continue;
        // sysfs knows the tty by the last part of the resolved node, ttyUSB0, not by the link's
        // name.
        std::string description = SysfsDescription(roots, fs::path(strNode).filename().string());
        add(byId + "/" + link, strNode,
            description.empty() ? NameDescription(link) : std::move(description));
    }

    const std::vector<std::string> devNames = List(roots.dev);
    for (std::string_view prefix : { "ttyUSB", "ttyACM" })
        for (const std::string& name : Matching(devNames, prefix)) {
            const std::string strNode = Canonical(roots.dev + "/" + name);
            if (!listed.count(strNode))
                add(roots.dev + "/" + name, strNode, SysfsDescription(roots, name));
        }
    for (const std::string& name : Matching(devNames, "ttyS")) {
        const std::string strNode = Canonical(roots.dev + "/" + name);
        if (!listed.count(strNode) && HasUart(roots, name) && !IsConsole(roots, name))
            add(roots.dev + "/" + name, strNode, {});
    }

    // Nothing to mark, so the walk over the processes is spared.
    if (ports.empty())
        return ports;
    for (size_t i = 0; i < ports.size(); ++i) {
        const std::string strTty = fs::path(nodes[i]).filename().string();
        ports[i].fUsb = !UsbDeviceDir(roots, strTty).empty();
        ports[i].fModemIgnored = ports[i].fUsb && ModemIgnored(roots, strTty);
    }
    const std::set<std::string> opened = OpenedByOthers(roots, who);
    for (size_t i = 0; i < ports.size(); ++i) {
        ports[i].fInUse = opened.count(nodes[i]) || LockedByOther(roots, who, nodes[i]);
        CheckAccess(who, nodes[i], ports[i]);
    }
    return ports;
}

// Unlike Scan this keeps an entry for each name, present or not, so that entry n - 1 is always
// COMn: COM1 is ttyS0.
std::vector<Port> ScanComNames(const Roots& roots, const Identity& who, int cNames)
{
    std::vector<Port> ports;
    std::set<std::string> opened;
    bool fOpenedRead = false;
    for (int n = 1; n <= cNames; ++n) {
        Port port;
        port.path = "COM" + std::to_string(n);
        const std::string name = "ttyS" + std::to_string(n - 1);
        const std::string strNode = Canonical(roots.dev + "/" + name);
        struct stat st { };
        // Tested first, so a console port is marked as that alone, without in-use or access marks.
        if (IsConsole(roots, name)) {
            port.fConsole = true;
        } else if (!HasUart(roots, name) || dossys::Stat(strNode.c_str(), &st) != 0) {
            port.fNotPresent = true;
        } else {
            // The processes are walked at most once, and not at all when no name has a port behind
            // it.
            if (!fOpenedRead) {
                opened = OpenedByOthers(roots, who);
                fOpenedRead = true;
            }
            port.fInUse = opened.count(strNode) || LockedByOther(roots, who, strNode);
            CheckAccess(who, strNode, port);
        }
        ports.push_back(std::move(port));
    }
    return ports;
}

// Reads both ids as hexadecimal text, "0403" giving 0x0403. The outputs may already have been
// written when false is returned, so they count only with true.
bool UsbIds(const Roots& roots, const std::string& strTty, unsigned& uVendor, unsigned& uProduct)
{
    const fs::path dir = UsbDeviceDir(roots, strTty);
    if (dir.empty())
        return false;
    const std::string vendor = ReadLine((dir / "idVendor").string());
    const std::string product = ReadLine((dir / "idProduct").string());
    char* pEnd = nullptr;
    uVendor = unsigned(std::strtoul(vendor.c_str(), &pEnd, 16));
    // pEnd must have reached the end of the text, so that "04x3" is refused and not read as 4.
    if (vendor.empty() || *pEnd != '\0' || uVendor > 0xFFFF)
        return false;
    uProduct = unsigned(std::strtoul(product.c_str(), &pEnd, 16));
    return !product.empty() && *pEnd == '\0' && uProduct <= 0xFFFF;
}

// Gives the command names of the other processes that have strNode open. The node must be in its
// canonical form, because it is compared with the link targets as text.
std::vector<std::string> Holders(
    const Roots& roots, const Identity& who, const std::string& strNode)
{
    std::vector<std::string> names;
    for (const std::string& name : List(roots.proc)) {
        if (!IsOtherProcess(name, who))
            continue;
        const std::string fdDir = roots.proc + "/" + name + "/fd";
        for (const std::string& fd : List(fdDir)) {
            std::error_code ec;
            if (fs::read_symlink(fdDir + "/" + fd, ec) == strNode && !ec) {
                names.push_back(ReadLine(roots.proc + "/" + name + "/comm"));
                // One descriptor is enough: a process that has the node open twice is named once.
                break;
            }
        }
    }
    return names;
}

} // namespace dosports

namespace {

// Cuts text to fit and always ends it with a NUL: 32 bytes take 31 characters. cbTo must be at
// least 1, or cbTo - 1 would wrap.
void CopyText(CHAR* pchTo, size_t cbTo, const std::string& text)
{
    const size_t cb = std::min(text.size(), cbTo - 1);
    std::memcpy(pchTo, text.data(), cb);
    pchTo[cb] = '\0';
}

dosports::Identity ThisProcess()
{
    dosports::Identity who;
    who.uid = dossys::GetEuid();
    who.pid = dossys::GetPid();
    who.inGroup = dossys::InGroup;
    return who;
}

void Fill(PORTINFO& info, const dosports::Port& port)
{
    CopyText(info.szPath, sizeof info.szPath, port.path);
    CopyText(info.szDescription, sizeof info.szDescription, port.description);
    CopyText(info.szGroup, sizeof info.szGroup, port.group);
    // Assigns fl as a whole, so marks from elsewhere, such as PORT_MODEM_PROBE, have to be added
    // after this call.
    info.fl = (port.fInUse ? PORT_IN_USE : 0) | (port.fNoAccess ? PORT_NO_ACCESS : 0)
        | (port.fNotPresent ? PORT_NOT_PRESENT : 0) | (port.fConsole ? PORT_CONSOLE : 0);
}

} // namespace

APIRET DosEnumSerialPorts(PORTINFO* aPorts, ULONG cMax, PULONG pcPorts)
{
    // A null aPorts is allowed with cMax 0; such a call returns ERROR_BUFFER_OVERFLOW as soon as
    // there is a port to list.
    if (!pcPorts || (cMax > 0 && !aPorts))
        return ERROR_INVALID_PARAMETER;
    const std::vector<dosports::Port> ports = dosports::Scan(dosports::Roots(), ThisProcess());
    // The bus is asked once, and only when a USB adapter is there.
    int iModemManager = -1;
    const auto modemManager = [&] {
        // -1 stands for not asked yet; after the first call the answer is kept for the rest of
        // this listing.
        if (iModemManager < 0)
            iModemManager = DosModemManagerRunning() ? 1 : 0;
        return iModemManager == 1;
    };
    ULONG c = 0;
    for (const dosports::Port& port : ports) {
        // A path that does not fit would name another device.
        if (port.path.size() >= sizeof aPorts[0].szPath)
            continue;
        // Checked after the length test, so a skipped port does not cause an overflow. With cMax 2
        // and three ports, two entries are filled and the third ends the call here.
        if (c == cMax) {
            *pcPorts = c;
            return ERROR_BUFFER_OVERFLOW;
        }
        PORTINFO& info = aPorts[c++];
        Fill(info, port);
        if (port.fUsb && !port.fModemIgnored && modemManager())
            info.fl |= PORT_MODEM_PROBE;
    }
    *pcPorts = c;
    return NO_ERROR;
}

APIRET DosQueryComNames(PORTINFO* aPorts, ULONG cNames)
{
    if (cNames > 0 && !aPorts)
        return ERROR_INVALID_PARAMETER;
    const std::vector<dosports::Port> ports
        = dosports::ScanComNames(dosports::Roots(), ThisProcess(), int(cNames));
    // Absent ports have entries too, so the index matches the name: aPorts[0] is COM1.
    for (ULONG i = 0; i < cNames; ++i)
        Fill(aPorts[i], ports[i]);
    return NO_ERROR;
}
