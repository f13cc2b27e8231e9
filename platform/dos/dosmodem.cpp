#include "platform/dos/dosmodem.h"

#include "platform/dos/internal/dosportscan.h"
#include "platform/internal/dossys.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* MODEM_MANAGER = "org.freedesktop.ModemManager1";
constexpr const char* MODEM_MANAGER_PATH = "/org/freedesktop/ModemManager1";
constexpr const char* MODEM_INTERFACE = "org.freedesktop.ModemManager1.Modem";
constexpr int ANSWER_MS = 250;

// Each asking gets a connection of its own, so that a bus that has gone away or come up since
// is met as it is now; the names never repeat.
std::atomic<unsigned> g_connections { 0 };

std::string Canonical(PCSZ pszDevice)
{
    std::error_code ec;
    const std::filesystem::path node = std::filesystem::canonical(pszDevice, ec);
    return ec ? std::string() : node.string();
}

APIRET CopyName(const std::string& name, PSZ pszName, ULONG cbName)
{
    if (name.size() >= cbName)
        return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pszName, name.c_str(), name.size() + 1);
    return NO_ERROR;
}

// Calls ask with a connection to the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard
// socket), given up afterwards; not at all when there is no bus.
template <typename Ask> void AskSystemBus(Ask ask)
{
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing changes the environment
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const QString name = QStringLiteral("pelmar-modem-%1").arg(++g_connections);
    {
        const QDBusConnection bus = address && *address
            ? QDBusConnection::connectToBus(QString::fromLocal8Bit(address), name)
            : QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
        if (bus.isConnected())
            ask(bus);
    }
    QDBusConnection::disconnectFromBus(name);
}

// Whether ModemManager's name has an owner: the bus daemon itself answers, at once.
bool NameOwned(const QDBusConnection& bus)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    ask << QString::fromLatin1(MODEM_MANAGER);
    const QDBusReply<bool> reply = bus.call(ask, QDBus::Block, ANSWER_MS);
    return reply.isValid() && reply.value();
}

// A modem's ports from its properties: PrimaryPort, and the names in Ports (a(su): name and
// kind), "ttyUSB0", "cdc-wdm0".
void AddModemPorts(const QVariantMap& properties, std::vector<std::string>& ports)
{
    const QVariant primary = properties.value(QStringLiteral("PrimaryPort"));
    if (primary.metaType() == QMetaType::fromType<QString>())
        ports.push_back(primary.toString().toStdString());
    const QVariant listed = properties.value(QStringLiteral("Ports"));
    if (listed.metaType() != QMetaType::fromType<QDBusArgument>())
        return;
    const auto arg = qvariant_cast<QDBusArgument>(listed);
    if (arg.currentSignature() != QLatin1String("a(su)"))
        return;
    arg.beginArray();
    while (!arg.atEnd()) {
        QString port;
        uint uKind = 0;
        arg.beginStructure();
        arg >> port >> uKind;
        arg.endStructure();
        ports.push_back(port.toStdString());
    }
    arg.endArray();
}

// The ports of the modems ModemManager has found, asked of its object manager without starting
// it. A port it only probes belongs to no modem yet.
std::vector<std::string> ModemPorts(const QDBusConnection& bus, int msAnswer)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QString::fromLatin1(MODEM_MANAGER),
        QString::fromLatin1(MODEM_MANAGER_PATH),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    ask.setAutoStartService(false);
    const QDBusMessage reply = bus.call(ask, QDBus::Block, msAnswer);
    std::vector<std::string> ports;
    if (reply.type() != QDBusMessage::ReplyMessage
        || reply.signature() != QLatin1String("a{oa{sa{sv}}}") || reply.arguments().size() != 1)
        return ports;
    const auto objects = qvariant_cast<QDBusArgument>(reply.arguments().at(0));
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        objects.beginMapEntry();
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            QString interface;
            QVariantMap properties;
            objects.beginMapEntry();
            objects >> interface >> properties;
            objects.endMapEntry();
            if (interface == QLatin1String(MODEM_INTERFACE))
                AddModemPorts(properties, ports);
        }
        objects.endMap();
        objects.endMapEntry();
    }
    objects.endMap();
    return ports;
}

// The node's name as the kernel and ModemManager give it: its path below /dev ("ttyUSB0").
std::string KernelName(const std::string& node)
{
    constexpr std::string_view DEV = "/dev/";
    return node.starts_with(DEV) ? node.substr(DEV.size()) : node;
}

// The rule of DosEnumSerialPorts's PORT_MODEM_PROBE, ModemManager's running aside: a USB
// adapter that udev does not tell ModemManager to leave alone.
bool MayBeProbed(const std::string& node)
{
    dosports::Identity who;
    who.uid = dossys::GetEuid();
    who.pid = dossys::GetPid();
    who.inGroup = dossys::InGroup;
    const std::vector<dosports::Port> ports = dosports::Scan(dosports::Roots(), who);
    return std::any_of(ports.begin(), ports.end(), [&](const dosports::Port& port) {
        return port.fUsb && !port.fModemIgnored && Canonical(port.path.c_str()) == node;
    });
}

} // namespace

BOOL DosModemManagerRunning()
{
    bool fRunning = false;
    AskSystemBus([&](const QDBusConnection& bus) { fRunning = NameOwned(bus); });
    return fRunning ? TRUE : FALSE;
}

APIRET DosQueryDeviceHolder(PCSZ pszDevice, PSZ pszName, ULONG cbName)
{
    if (!pszDevice || !pszName || cbName == 0)
        return ERROR_INVALID_PARAMETER;
    const std::string node = Canonical(pszDevice);
    if (node.empty())
        return ERROR_FILE_NOT_FOUND;
    dosports::Identity who;
    who.pid = dossys::GetPid();
    const std::vector<std::string> holders = dosports::Holders(dosports::Roots(), who, node);
    if (holders.empty())
        return ERROR_FILE_NOT_FOUND;
    // ModemManager first: it is the one a user can do something about.
    for (const std::string& holder : holders)
        if (holder == "ModemManager")
            return CopyName(holder, pszName, cbName);
    return CopyName(holders.front(), pszName, cbName);
}

APIRET DosQueryUsbIds(PCSZ pszDevice, USHORT* pusVendor, USHORT* pusProduct)
{
    if (!pszDevice || !pusVendor || !pusProduct)
        return ERROR_INVALID_PARAMETER;
    const std::string node = Canonical(pszDevice);
    unsigned uVendor = 0;
    unsigned uProduct = 0;
    if (node.empty()
        || !dosports::UsbIds(
            dosports::Roots(), std::filesystem::path(node).filename().string(), uVendor, uProduct))
        return ERROR_FILE_NOT_FOUND;
    *pusVendor = USHORT(uVendor);
    *pusProduct = USHORT(uProduct);
    return NO_ERROR;
}

APIRET DosQueryModemManagerHold(PCSZ pszDevice, PULONG pulHold)
{
    if (!pszDevice || !pulHold)
        return ERROR_INVALID_PARAMETER;
    *pulHold = MMHOLD_NONE;
    const std::string node = Canonical(pszDevice);
    if (node.empty())
        return NO_ERROR;
    // A holder that can be seen is the answer, whoever it is.
    char szHolder[64] = "";
    const APIRET rcHolder = DosQueryDeviceHolder(pszDevice, szHolder, sizeof szHolder);
    if (rcHolder == NO_ERROR && std::string_view(szHolder) == "ModemManager") {
        *pulHold = MMHOLD_PROCESS;
        return NO_ERROR;
    }
    if (rcHolder != ERROR_FILE_NOT_FOUND)
        return NO_ERROR;
    bool fRunning = false;
    std::vector<std::string> ports;
    AskSystemBus([&](const QDBusConnection& bus) {
        // Both askings share the one bound.
        const auto start = std::chrono::steady_clock::now();
        fRunning = NameOwned(bus);
        const auto msLeft = ANSWER_MS
            - std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start)
                  .count();
        if (fRunning && msLeft > 0)
            ports = ModemPorts(bus, int(msLeft));
    });
    if (!fRunning)
        return NO_ERROR;
    if (std::find(ports.begin(), ports.end(), KernelName(node)) != ports.end())
        *pulHold = MMHOLD_MODEM;
    else if (MayBeProbed(node))
        *pulHold = MMHOLD_PERHAPS;
    return NO_ERROR;
}
