#include "platform/dos/dosmodem.h"

#include "platform/dos/internal/dosportscan.h"
#include "platform/internal/dossys.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr const char* MODEM_MANAGER = "org.freedesktop.ModemManager1";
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

} // namespace

BOOL DosModemManagerRunning()
{
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing changes the environment
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const QString name = QStringLiteral("pelmar-modem-%1").arg(++g_connections);
    BOOL fRunning = FALSE;
    {
        QDBusConnection bus = address && *address
            ? QDBusConnection::connectToBus(QString::fromLocal8Bit(address), name)
            : QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
        if (bus.isConnected()) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
            ask << QString::fromLatin1(MODEM_MANAGER);
            const QDBusReply<bool> reply = bus.call(ask, QDBus::Block, ANSWER_MS);
            fRunning = reply.isValid() && reply.value() ? TRUE : FALSE;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return fRunning;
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
