// Stands in for systemd-logind on a private bus: owns org.freedesktop.login1 and
// answers org.freedesktop.login1.Manager.Reboot(b). Every call is appended to a
// file as "Reboot interactive=<true|false>".
//
//   fake_logind <bus address> <call file> [accept|refuse|hold]
//
// accept answers at once, refuse answers with AccessDenied, hold never answers.
// Prints "ready" once the name is owned.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <cstdio>

class Manager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    Manager(QString file, QString kind) : callsFile_(std::move(file)), kind_(std::move(kind)) {}

public slots:
    void Reboot(bool interactive)
    {
        QFile f(callsFile_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            f.write(interactive ? "Reboot interactive=true\n" : "Reboot interactive=false\n");
            f.close();
        }
        if (kind_ == QLatin1String("refuse")) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                           QStringLiteral("refused by the test"));
        } else if (kind_ == QLatin1String("hold")) {
            setDelayedReply(true);
            held_ << message();
        }
    }

private:
    QString callsFile_, kind_;
    QList<QDBusMessage> held_;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: fake_logind <bus address> <call file> [accept|refuse|hold]\n");
        return 2;
    }
    QDBusConnection bus
        = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake"));
    Manager manager(QString::fromLocal8Bit(argv[2]),
                    argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("accept"));
    if (!bus.isConnected()
        || !bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                               QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fake_logind: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_logind.moc"
