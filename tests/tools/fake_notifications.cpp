// Stands in for a desktop's notification service on a private bus: owns
// org.freedesktop.Notifications and answers Notify with ids 7, 8, … . Every call
// is appended to a file as one line:
//   app=<name> replaces=<id> icon=<name> urgency=<n> summary=<text> body=<text>
//
//   fake_notifications <bus address> <call file> [answer|fail|hold]
//
// answer gives the next id, fail answers with an error, hold never answers.
// Prints "ready" once the name is owned.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QVariantMap>
#include <cstdio>

class Notifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    Notifications(QString file, QString kind) : callsFile_(std::move(file)), kind_(std::move(kind))
    {}

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout)
    {
        Q_UNUSED(actions);
        Q_UNUSED(expireTimeout);
        QFile f(callsFile_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            f.write(QStringLiteral("app=%1 replaces=%2 icon=%3 urgency=%4 summary=%5 body=%6\n")
                        .arg(appName)
                        .arg(replacesId)
                        .arg(appIcon)
                        .arg(hints.value(QStringLiteral("urgency")).toInt())
                        .arg(summary, body)
                        .toUtf8());
            f.close();
        }
        if (kind_ == QLatin1String("fail")) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                           QStringLiteral("refused by the test"));
        } else if (kind_ == QLatin1String("hold")) {
            setDelayedReply(true);
            held_ << message();
        }
        return nextId_++;
    }

private:
    QString callsFile_, kind_;
    uint nextId_ = 7;
    QList<QDBusMessage> held_;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: fake_notifications <bus address> <call file> [answer|fail|hold]\n");
        return 2;
    }
    QDBusConnection bus
        = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake"));
    Notifications service(QString::fromLocal8Bit(argv[2]),
                          argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("answer"));
    if (!bus.isConnected()
        || !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                               QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fake_notifications: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_notifications.moc"
