/*
 * Runs the probes behind the diagnostics buttons and turns their results into text lines for the
 * window. Most of them work directly on the monitor's live objects and block the caller until
 * done. The page fetch instead gives copies to a worker and delivers its line later, guarded by a
 * weak pointer to this object's lifetime token.
 */
#include "diagnostics/diagnose_aktionen.h"

#include "core/monitor.h"
#include "probes/icmp.h"
#include "probes/local_addresses.h"
#include "probes/public_address.h"

#include <QFile>
#include <QTimer>

#ifndef QUOVEX_PHP_TESTSEITE
#define QUOVEX_PHP_TESTSEITE "http://localhost/s/test.php?cmd=132"
#endif

namespace quovex::diagnostics {

QString DiagnoseUmgebung::phpTestseite() { return QStringLiteral(QUOVEX_PHP_TESTSEITE); }

// The environment is held by reference: it must outlive this object, and hooks set in it later are
// seen here.
DiagnoseAktionen::DiagnoseAktionen(core::Monitor &m, const DiagnoseUmgebung &umgebung)
    : m_(m), u_(umgebung)
{
}

QStringList DiagnoseAktionen::Timeranaus()
{
    if (!u_.timer)
        return {};
    // A toggle whose line names the action just taken. start() without an argument keeps the
    // interval, so the cycle resumes at its old pace.
    if (u_.timer->isActive()) {
        const QString zeile = QStringLiteral("Timer (%1) aus.").arg(u_.timer->interval());
        u_.timer->stop();
        return {zeile};
    }
    u_.timer->start();
    return {QStringLiteral("Timer an")};
}

QStringList DiagnoseAktionen::GetRouerIpLan()
{
    return {QStringLiteral("routeriplanv4:") + probes::Getrouteriplanv4(m_.makeIcmp(), m_.svc.network)};
}

QStringList DiagnoseAktionen::Tracert(const QString &eiptest)
{
    // The check affects the line only; the trace starts even when the answer is "nein", and the
    // text is not passed to it.
    const QString zeile = eiptest + QStringLiteral(" : ")
        + (probes::isipok(eiptest) ? QStringLiteral("ja") : QStringLiteral("nein"));
    m_.Tracert_Thread();
    return {zeile};
}

QStringList DiagnoseAktionen::optionsNil()
{
    return {m_.optionen_offen_b ? QStringLiteral("Quovex_options <> nil") : QStringLiteral("Quovex_options = nil")};
}

QStringList DiagnoseAktionen::pingAdr()
{
    QStringList zeilen;
    // The list is read from index 1 to 7; entry 0 is not shown.
    for (int i = 1; i <= 7; ++i)
        zeilen << QStringLiteral("ping_liste_ipws[%1]:").arg(i) + m_.ping_liste_ipws[size_t(i)];
    QString ip, ws;
    {
        // Both values are copied under one lock so that they belong together, and the lock is
        // released before the lines are built.
        const auto ziel = m_.cs_tracert.lock();
        ip = ziel->ping_ip;
        ws = ziel->ping_ws;
    }
    zeilen << QStringLiteral("aktuelle ping_ip:") + ip << QStringLiteral("aktuelle ping_ws:") + ws
           << QStringLiteral("aktuelle ping_ipws:") + m_.ping_ipws;
    return zeilen;
}

void DiagnoseAktionen::php(std::function<void(const QStringList &)> fertig)
{
    // The fetch uses the monitor's WAN-IP limits for time and size.
    probes::GetHtmlOptions optionen;
    optionen.timeoutMs = m_.wanip_zeitlimit_ms;
    optionen.maxBytes = m_.wanip_hoechstmenge;
    // The worker gets copies only: the window may be closed long before a slow
    // page arrives.
    m_.svc.workers.start([http = m_.svc.http, seite = u_.phpSeite, optionen, lebt = std::weak_ptr<int>(lebt_),
                          fertig = std::move(fertig)]() mutable -> platform::Workers::HandBack {
        const QString zeile = QStringLiteral("phpl: ") + probes::GetHTML(http, seite, optionen);
        // The worker only builds this closure. Whether the object still exists is checked when the
        // closure runs, so closing the window during the fetch drops the line.
        return [lebt = std::move(lebt), fertig = std::move(fertig), zeile] {
            if (!lebt.expired() && fertig)
                fertig({zeile});
        };
    });
}

QStringList DiagnoseAktionen::GetHostByName()
{
    // The lock lasts for this statement only, so it is not held during the name lookup below,
    // which may be slow.
    const QString ip = m_.cs_tracert.lock()->ping_ip;
    return {QStringLiteral("Name from ping_ip:") + ip + u':' + m_.makeIcmp().GetNameByIpAddress(ip)};
}

void DiagnoseAktionen::logSpeichern()
{
    if (u_.logSpeichern)
        u_.logSpeichern();
}

QStringList DiagnoseAktionen::gatewayTest()
{
    // Only the gateway query is timed. Without a network object the result is just the duration
    // line.
    const uint32_t start = m_.svc.clock.zeitMs();
    QStringList zeilen = m_.svc.network ? m_.svc.network->gateways() : QStringList();
    zeilen << QStringLiteral("Dauer: ") + QString::number(platform::elapsedMs(m_.svc.clock.zeitMs(), start));
    return zeilen;
}

QStringList DiagnoseAktionen::getipv6adr()
{
    return {QStringLiteral("ipv6: ") + probes::GetIpv6AddressByName(m_.svc.network, m_.computername)};
}

QStringList DiagnoseAktionen::GetIpAddressByName()
{
    return {QStringLiteral("GetIpAddressByName: ") + m_.makeIcmp().GetIpAddressByName(u_.oeffentlicherName)};
}

void DiagnoseAktionen::showForm4()
{
    m_.menu_auf = 0;
    if (u_.form4Umschalten)
        u_.form4Umschalten();
}

QString DiagnoseAktionen::cpuSpeed() { return m_.Auf_GetCPUSpeed(); }

QStringList DiagnoseAktionen::wanIpTest()
{
    // The sample page is in place before test mode is switched on, and both are set before the job
    // is built.
    m_.wanip_testseite = wanipTestseite();
    m_.wanip_testmodus_b = true;
    QString antwort;
    try {
        antwort = probes::wanip_ermitteln(m_.wanipAuftrag(), m_.svc.http).ergebnis;
    } catch (...) {
        // A collection run that cannot write its file: the answer stays empty.
    }
    // Reached after an exception too, because everything is caught above; otherwise the monitor
    // would stay in test mode.
    m_.wanip_testmodus_b = false;
    return {QStringLiteral("WAN-IP:") + antwort};
}

QString DiagnoseAktionen::wanipTestseite()
{
    QFile datei(QStringLiteral(":/quovex/wanip_testseite.html"));
    // A page that cannot be opened gives an empty text, not an error.
    if (!datei.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 maps each byte to one character, so no byte can fail to decode.
    return QString::fromLatin1(datei.readAll());
}

} // namespace quovex::diagnostics
