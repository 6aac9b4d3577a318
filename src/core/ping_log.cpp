#include "core/ping_log.h"

#include "core/monitor.h"
#include "diagnostics/trace.h"

#include <QFile>

namespace quovex::core {

QString logZeile(const TPingwa &p)
{
    const QChar tab = QLatin1Char('\t');
    return QString::number(p.nr) + tab + p.zeit + tab + QString::number(p.rtt) + tab
        + QLatin1Char('[') + p.wanip + QLatin1Char(']') + tab + p.ip + tab + QLatin1Char('(')
        + p.ws + QLatin1Char(')') + tab + p.status + tab + p.bemerkung + QStringLiteral("\r\n");
}

PingLog::PingLog(Monitor &monitor) : m(monitor) {}

bool PingLog::Logdatei_speichern()
{
    constexpr diagnostics::Kanal kanal = diagnostics::Kanal::loggen;
    debug_prozedur("Logdatei_speichern");
    debug_ausgabe(QStringLiteral("loggen ist an - Start"), kanal);

    QString text;
    for (const TPingwa &p : m.pingwertea)
        if (p.nr > m.letzte_geloggte_nr)
            text += logZeile(p);
    const int32_t neueste = m.pingwertea[kHistorySize - 1].nr;
    if (text.isEmpty()) {
        m.letzte_geloggte_nr = neueste;
        debug_ausgabe(QStringLiteral("loggen ist an - Ende"), kanal);
        return true;
    }

    const QByteArray daten = text.toUtf8();
    QFile datei(m.cfg.logdir_s + m.cfg.logfile_s);
    QString fehler;
    // Unbuffered: a buffered file would keep what the disk refused and write it
    // at close(), after the torn batch has been cut back, leaving a fragment.
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        fehler = datei.errorString();
    } else {
        const qint64 vorher = datei.size();
        debug_ausgabe(QStringLiteral("loggen FS.Size:%1").arg(vorher), kanal);
        // A short write is retried, so a full disk shows as a failed write with
        // the system's reason instead of a silent short count.
        qint64 geschrieben = 0;
        while (geschrieben < daten.size()) {
            const qint64 n = datei.write(daten.constData() + geschrieben, daten.size() - geschrieben);
            if (n <= 0)
                break;
            geschrieben += n;
        }
        if (geschrieben != daten.size()) {
            fehler = datei.errorString();
            // A torn batch is written whole again next time; take it back.
            datei.resize(vorher);
        }
        datei.close();
    }

    if (!fehler.isEmpty()) {
        debug_ausgabe(QStringLiteral("loggen: %1: %2").arg(datei.fileName(), fehler), kanal);
        const bool neueSerie = !fehler_;
        fehler_ = true;
        if (neueSerie && fehlerMeldung)
            fehlerMeldung(datei.fileName() + QStringLiteral(": ") + fehler);
        return false;
    }
    fehler_ = false;
    m.letzte_geloggte_nr = neueste;
    debug_ausgabe(QStringLiteral("loggen ist an - Ende"), kanal);
    return true;
}

} // namespace quovex::core
