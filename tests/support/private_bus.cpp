#include "private_bus.h"

#include <QDir>
#include <QStandardPaths>

namespace quovex::testing {

PrivateBus::PrivateBus()
{
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (dbus.isEmpty()) {
        fehler = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    daemon_.start(dbus, {QStringLiteral("--config-file=" QT_TESTCASE_SOURCEDIR "/support/private_bus.conf"),
                         QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(10000) || !daemon_.waitForReadyRead(20000)) {
        fehler = QStringLiteral("dbus-daemon did not start: ") + daemon_.readAllStandardError();
        return;
    }
    address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    logindBeenden();
    daemon_.terminate();
    daemon_.waitForFinished(5000);
}

bool PrivateBus::logindStarten(const QString &toolOrdner, const QString &aufrufDatei, const QString &art)
{
    logind_.start(toolOrdner + QStringLiteral("/fake_logind"), {address_, aufrufDatei, art});
    return logind_.waitForStarted(10000) && logind_.waitForReadyRead(20000)
        && logind_.readLine().trimmed() == "ready";
}

void PrivateBus::logindBeenden()
{
    if (logind_.state() == QProcess::NotRunning)
        return;
    logind_.terminate();
    logind_.waitForFinished(5000);
}

} // namespace quovex::testing
