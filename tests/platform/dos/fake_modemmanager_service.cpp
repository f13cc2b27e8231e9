// Stands in for ModemManager on a bus: owns the name org.freedesktop.ModemManager1 on the bus
// at the address given, says "ready" on standard output, and keeps it until it is ended. Its
// object manager answers GetManagedObjects with a modem for each further argument, a port name
// ("ttyUSB0"), that is the modem's primary port and its only one, beside a modem of its own on
// ttyUSB9 and wwan0; after --silent it never answers, as a ModemManager that hangs.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <cstdio>
#include <string_view>

namespace {

// One entry of a modem's Ports: its name and its kind (3: AT).
struct ModemPort {
    QString name;
    uint uKind = 3;
};

QDBusArgument& operator<<(QDBusArgument& arg, const ModemPort& port)
{
    arg.beginStructure();
    arg << port.name << port.uKind;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ModemPort& port)
{
    arg.beginStructure();
    arg >> port.name >> port.uKind;
    arg.endStructure();
    return arg;
}

using ModemPorts = QList<ModemPort>;
using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QDBusObjectPath, Interfaces>;

} // namespace

Q_DECLARE_METATYPE(ModemPort)
Q_DECLARE_METATYPE(Interfaces)
Q_DECLARE_METATYPE(Objects)

namespace {

QVariantMap Modem(const QString& primary, const ModemPorts& ports)
{
    return { { "Device", "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4" },
        { "PrimaryPort", primary }, { "Ports", QVariant::fromValue(ports) } };
}

class ObjectManager : public QDBusVirtualObject {
public:
    ObjectManager(const QStringList& ports, bool fSilent)
        : m_fSilent(fSilent)
    {
        m_objects.insert(QDBusObjectPath("/org/freedesktop/ModemManager1/Modem/0"),
            { { "org.freedesktop.ModemManager1.Modem",
                Modem("ttyUSB9", { { "ttyUSB9", 3 }, { "wwan0", 6 } }) } });
        int n = 0;
        for (const QString& port : ports)
            m_objects.insert(
                QDBusObjectPath(QStringLiteral("/org/freedesktop/ModemManager1/Modem/%1").arg(++n)),
                { { "org.freedesktop.ModemManager1.Modem", Modem(port, { { port, 3 } }) } });
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != "org.freedesktop.DBus.ObjectManager"
            || message.member() != "GetManagedObjects")
            return false;
        if (m_fSilent)
            return true; // taken, never answered
        QDBusMessage reply = message.createReply();
        reply << QVariant::fromValue(m_objects);
        return connection.send(reply);
    }

private:
    Objects m_objects;
    bool m_fSilent;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qDBusRegisterMetaType<ModemPort>();
    qDBusRegisterMetaType<ModemPorts>();
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<Objects>();
    QStringList ports;
    bool fSilent = false;
    for (int i = 2; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--silent")
            fSilent = true;
        else
            ports << QString::fromLocal8Bit(argv[i]);
    }
    ObjectManager manager(ports, fSilent);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), "fake");
    if (!bus.isConnected() || !bus.registerVirtualObject("/org/freedesktop/ModemManager1", &manager)
        || !bus.registerService("org.freedesktop.ModemManager1"))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
