/*
 * Runs a private bus daemon and, on request, a fake service on it, both as child processes. The
 * constructor reads the bus address that startLogind() passes on, so a failed start leaves it
 * empty and sets error.
 */
#include "private_bus.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace quovex::testing {

PrivateBus::PrivateBus()
{
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (dbus.isEmpty()) {
        error = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    daemon_.start(
        dbus, {QStringLiteral("--config-file=" QT_TESTCASE_SOURCEDIR "/support/private_bus.conf"),
               QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The daemon prints its address on stdout once it listens, so the first output also signals
    // that it is ready.
    if (!daemon_.waitForStarted(10000) || !daemon_.waitForReadyRead(20000)) {
        error = QStringLiteral("dbus-daemon did not start: ") + daemon_.readAllStandardError();
        return;
    }
    address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // The service goes first, while its bus still runs.
    stopLogind();
    daemon_.terminate();
    daemon_.waitForFinished(5000);
}

bool PrivateBus::startLogind(const QString &toolFolder, const QString &callsFile,
                             const QString &kind)
{
    logind_.start(toolFolder + QStringLiteral("/fake_logind"), {address_, callsFile, kind});
    // A started process may not be on the bus yet; only its "ready" line counts as success.
    return logind_.waitForStarted(10000) && logind_.waitForReadyRead(20000)
           && logind_.readLine().trimmed() == "ready";
}

void PrivateBus::stopLogind()
{
    if (logind_.state() == QProcess::NotRunning)
        return;
    logind_.terminate();
    logind_.waitForFinished(5000);
}

QStringList recordedCalls(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace quovex::testing
