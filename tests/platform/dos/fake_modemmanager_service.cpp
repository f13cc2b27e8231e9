// Stands in for ModemManager on a bus: owns the name org.freedesktop.ModemManager1 on the bus
// at the address given, says "ready" on standard output, and keeps it until it is ended.
#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), "fake");
    if (!bus.isConnected() || !bus.registerService("org.freedesktop.ModemManager1"))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
