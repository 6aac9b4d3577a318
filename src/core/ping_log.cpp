#include "core/ping_log.h"

#include "core/monitor.h"
#include "diagnostics/trace.h"

#include <QFile>

namespace quovex::core {

QString logLine(const PingResult &p)
{
    const QChar tab = QLatin1Char('\t');
    return QString::number(p.number) + tab + p.time + tab + QString::number(p.rtt) + tab
           + QLatin1Char('[') + p.publicAddress + QLatin1Char(']') + tab + p.ip + tab
           + QLatin1Char('(') + p.hostName + QLatin1Char(')') + tab + QString::number(p.status)
           + tab + forcedRemark(p.forced) + QStringLiteral("\r\n");
}

PingLog::PingLog(Monitor &monitor) : monitor_(monitor)
{}

bool PingLog::save()
{
    constexpr diagnostics::Channel channel = diagnostics::Channel::Log;
    traceProcedure("Logdatei_speichern");
    trace(QStringLiteral("loggen ist an - Start"), channel);

    QString text;
    const PingHistory &history = monitor_.pings().history();
    for (const PingResult &p : history)
        if (p.number > monitor_.pings().lastLogged())
            text += logLine(p);
    const int32_t newest = history[kHistorySize - 1].number;
    if (text.isEmpty()) {
        monitor_.markLogged(newest);
        trace(QStringLiteral("loggen ist an - Ende"), channel);
        return true;
    }

    const QByteArray data = text.toUtf8();
    QFile file(monitor_.settings().logDir + monitor_.settings().logFile);
    QString error;
    // Unbuffered: a buffered file would keep what the disk refused and write it
    // at close(), after the torn batch has been cut back, leaving a fragment.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error = file.errorString();
    } else {
        const qint64 sizeBefore = file.size();
        trace(QStringLiteral("loggen FS.Size:%1").arg(sizeBefore), channel);
        // A short write is retried, so a full disk shows as a failed write with
        // the system's reason instead of a silent short count.
        qint64 written = 0;
        while (written < data.size()) {
            const qint64 n = file.write(data.constData() + written, data.size() - written);
            if (n <= 0)
                break;
            written += n;
        }
        if (written != data.size()) {
            error = file.errorString();
            // A torn batch is written whole again next time; take it back.
            file.resize(sizeBefore);
        }
        file.close();
    }

    if (!error.isEmpty()) {
        trace(QStringLiteral("loggen: %1: %2").arg(file.fileName(), error), channel);
        const bool newStreak = !failing_;
        failing_ = true;
        if (newStreak && onWriteError)
            onWriteError(file.fileName() + QStringLiteral(": ") + error);
        return false;
    }
    failing_ = false;
    monitor_.markLogged(newest);
    trace(QStringLiteral("loggen ist an - Ende"), channel);
    return true;
}

} // namespace quovex::core
