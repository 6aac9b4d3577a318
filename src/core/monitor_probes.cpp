#include "core/monitor.h"

#include "core/rounding.h"
#include "diagnostics/trace.h"
#include "probes/icmp.h"
#include "probes/local_addresses.h"
#include "probes/public_address.h"
#include "probes/route_trace.h"
#include "quovex_version.h"


// Launchers, workers and hand-backs of the route trace, the public address and
// the other queries, and the host facts read at start.
namespace quovex::core {

namespace {
constexpr auto kAllePr = diagnostics::Kanal::alle_Proceduraufrufe;

struct Paar {
    QString a, b;
};

/** The diagnostics window's forced results replace the real ones. */
void testSchalterAnwenden(const Monitor &m, Paar &werte, const Paar &online, const Paar &offline)
{
    switch (m.erzwungen()) {
    case Erzwungen::Online: werte = online; break;
    case Erzwungen::Offline: werte = offline; break;
    case Erzwungen::Nein: break;
    }
}
} // namespace

Erzwungen Monitor::erzwungen() const
{
    if (!diagnose_offen_b)
        return Erzwungen::Nein;
    if (cb_offlineschalten)
        return Erzwungen::Offline;
    return cb_onlineschalten ? Erzwungen::Online : Erzwungen::Nein;
}

int Monitor::zufallsZahl(int bound, bool neuSaeen)
{
    if (bound <= 0)
        return 0;
    if (zufall)
        return zufall(bound);
    if (neuSaeen || !zufall_gesaet_) {
        zufall_standard_.seed(svc.clock.zeitMs());
        zufall_gesaet_ = true;
    }
    return std::uniform_int_distribution<int>(0, bound - 1)(zufall_standard_);
}

void Monitor::seitenliste_fuellen()
{
    seitenliste = probes::seitenlisteVorgabe();
    probes::seitenlisteMischen(seitenliste, [this](int bound) { return zufallsZahl(bound, false); });
}

// --- Public address ---

probes::WanIpAuftrag Monitor::wanipAuftrag() const
{
    probes::WanIpAuftrag auftrag;
    auftrag.seitenliste = seitenliste;
    auftrag.seite = wanip_seite_i;
    auftrag.ipsammlung_b = ipsammlung_b;
    auftrag.wanip_testmodus_b = wanip_testmodus_b;
    auftrag.wanip_testseite = wanip_testseite;
    auftrag.html.timeoutMs = wanip_zeitlimit_ms;
    auftrag.html.maxBytes = wanip_hoechstmenge;
    if (ipsammlung_b)
        auftrag.sammelOrdner = ipsammlung_ordner.isEmpty() ? probes::sammelOrdnerStandard() : ipsammlung_ordner;
    return auftrag;
}

void Monitor::WanIp_Thread()
{
    const probes::WanIpAuftrag auftrag = wanipAuftrag();
    // The forced-online test answers a made-up address without fetching a page.
    const bool erzwungen = diagnose_offen_b && cb_onlineschalten;
    const int testOktett = erzwungen ? zufallsZahl(254, true) : 0;
    platform::HttpClient *http = svc.http;

    svc.workers.start([this, auftrag, erzwungen, testOktett, http]() -> platform::Workers::HandBack {
        debug_ausgabe(QStringLiteral("Thread_Wanip.Terminate;"), diagnostics::Kanal::ip_eigene_WAN_holen);
        QString result;
        bool sammlungFertig = false;
        if (erzwungen) {
            result = QStringLiteral("222.123.123.") + QString::number(testOktett);
        } else {
            try {
                const probes::WanIpAntwort antwort = probes::wanip_ermitteln(auftrag, http);
                result = antwort.ergebnis;
                sammlungFertig = antwort.sammlungGeschrieben;
            } catch (...) {
                debug_ausgabe(QStringLiteral("+++++TWanIPThread.Execute exception"), diagnostics::Kanal::keiner);
                result.clear();
            }
        }
        return [this, result, sammlungFertig] {
            if (sammlungFertig) {
                ipsammlung_b = false;
                if (diagnose_offen_b && hooks.ipsammlungAus)
                    hooks.ipsammlungAus();
            }
            BinFertigWanIP(result);
        };
    });
}

void Monitor::BinFertigWanIP(const QString &result)
{
    debug_ausgabe(QStringLiteral("procedure TQuovexWan_main.BinFertigWanip(") + result + QStringLiteral(");"),
                  diagnostics::Kanal::ip_eigene_WAN_holen);
    cs_wanip.lock()->wanip_ergebnis = result;
    wanip_laeuft_b = false;
    wanipErgebnisWerten(result);
}

void Monitor::wanipErgebnisWerten(const QString &result)
{
    if (!result.isEmpty() && result != QLatin1String("00")) {
        wanip_fehlversuche_i = 0;
        wanip_seite_i = 0;
        return;
    }
    // A dead page, an error page or one that no longer shows the address: the
    // next discovery asks the next page, and retries in a row wait longer.
    if (!seitenliste.isEmpty())
        wanip_seite_i = (wanip_seite_i + 1) % int(seitenliste.size());
    if (wanip_fehlversuche_i < 30)
        ++wanip_fehlversuche_i;
    int64_t warte = 0;
    if (wanip_fehlversuche_i > 1)
        warte = std::min<int64_t>(int64_t(kWanipWarteStartMs) << (wanip_fehlversuche_i - 2),
                                  std::max(routerwanipabstand_i, kWanipWarteStartMs));
    wanip_naechster_versuch = svc.clock.zeitMs() + uint32_t(warte);
    debug_ausgabe(QStringLiteral("public address: no valid result %1 time(s) in a row, next page %2, wait %3 ms")
                      .arg(wanip_fehlversuche_i).arg(wanip_seite_i + 1).arg(warte),
                  diagnostics::Kanal::ip_eigene_WAN_holen);
}

void Monitor::routerip_aus_cs_holen()
{
    const QString alt = routerwanip;
    const QString kopie = cs_wanip.lock()->wanip_ergebnis;
    constexpr auto kanal = diagnostics::Kanal::timer_ipaktualisieren;
    // Runs every cycle: the trace texts are only put together when traced.
    const auto &trace = diagnostics::TraceRouter::instance();
    if (trace.wants(kanal)) {
        const QString anfang = QStringLiteral("procedure TQuovexWan_main.routerwanip_aus_cs_holen; (alt:") + alt;
        if (kopie.isEmpty())
            debug_ausgabe(anfang + QStringLiteral(") = _ - Exception"), kanal);
        if (kopie == QLatin1String("00"))
            debug_ausgabe(anfang + QStringLiteral(") = 00 - Fehler in der Routine selbst"), kanal);
    }
    if (!kopie.isEmpty() && kopie != QLatin1String("00")) {
        g_wanip_ok = true;
        routerwanip = kopie;
    } else {
        g_wanip_ok = false;
        routerwanip = routerwanip_vorgabe;
    }
    if (trace.wants(kAllePr))
        debug_ausgabe(QStringLiteral("procedure TQuovexWan_main.routerwanip_aus_cs_holen;(alt,neu)") + alt
                          + u',' + routerwanip,
                      kAllePr);
}

// --- Route trace ---

void Monitor::Tracert_Thread()
{
    debug_prozedur("Tracert_Thread");
    tracert_laeuft_b = true;
    const uint32_t stand = cs_tracert.lock()->ping_ziel_stand;
    svc.workers.start([anker = tracert_anker_.anker, ziel = ping_vorgabe_ip, icmp = makeIcmp(),
                       stand]() -> platform::Workers::HandBack {
        const std::optional<probes::TracertErgebnis> ergebnis = probes::routeVerfolgen(icmp, ziel);
        // The hand-back runs here on the worker, so that a busy interface thread
        // does not hold up the new target; the anchor keeps it off a monitor
        // that is gone.
        std::lock_guard halt(anker->mutex);
        if (!anker->monitor)
            return {};
        if (ergebnis) {
            anker->monitor->BinFertigTracert(ergebnis->res_tracert_ip, ergebnis->res_tracert_ws, stand);
        } else {
            anker->monitor->tracertOhneWahl();
            anker->monitor->tracert_laeuft_b = false;
        }
        return {};
    });
}

void Monitor::BinFertigTracert(const QString &ip, const QString &ws, uint32_t zielStand)
{
    if (ip.isEmpty() || ws.isEmpty()) {
        debug_ausgabe(QStringLiteral("Tracert - Exit nach (_res_tracert_ip/res_tracert_ws_):_") + ip + u'/' + ws,
                      diagnostics::Kanal::keiner);
        tracertOhneWahl();
        tracert_laeuft_b = false;
        return;
    }
    Paar ziel{ip, ws};
    testSchalterAnwenden(*this, ziel, {QStringLiteral("7.7.7.7"), QStringLiteral("Test-Ping-Server")},
                         {QStringLiteral("0.0.0.0"), QStringLiteral("Ping-Server")});
    {
        auto t = cs_tracert.lock();
        // The trace looks for a nearer default target; a target the user chose
        // while it ran stays.
        if (t->ping_ziel_stand != zielStand) {
            tracert_laeuft_b = false;
            return;
        }
        t->ping_ip = ziel.a;
        t->ping_ws = ziel.b;
        t->tracert_ziel_b = true;
        t->tracert_fehlversuche_i = 0;
    }
    tracert_laeuft_b = false;
}

bool Monitor::tracertFaellig()
{
    auto t = cs_tracert.lock();
    if (t->tracert_ziel_b)
        return false;
    return t->tracert_fehlversuche_i == 0 || int32_t(aktuelle_zeit - t->tracert_naechster_versuch) >= 0;
}

void Monitor::tracertOhneWahl()
{
    const uint32_t jetzt = svc.clock.zeitMs();
    auto t = cs_tracert.lock();
    // Routers that never answer "time exceeded" would otherwise be traced forever.
    if (t->tracert_fehlversuche_i < 30)
        ++t->tracert_fehlversuche_i;
    const int64_t warte = std::min<int64_t>(int64_t(kTracertWarteStartMs) << (t->tracert_fehlversuche_i - 1),
                                            kTracertWarteMaxMs);
    t->tracert_naechster_versuch = jetzt + uint32_t(warte);
}

PingZielAnzeige Monitor::pingZielAnzeige()
{
    auto t = cs_tracert.lock();
    PingZielAnzeige a;
    a.vorgabe = ping_vorgabe_b && !t->tracert_ziel_b;
    if (!a.vorgabe) {
        pingip_anzeige = t->ping_ip;
        a.ip = t->ping_ip;
        a.ws = t->ping_ws;
        a.ipws = ping_ipws;
    }
    return a;
}

void Monitor::tracertAbkoppeln()
{
    std::lock_guard halt(tracert_anker_.anker->mutex);
    tracert_anker_.anker->monitor = nullptr;
}

Monitor::AnkerHalter::~AnkerHalter()
{
    std::lock_guard halt(anker->mutex);
    anker->monitor = nullptr;
}

// --- Other queries and host facts ---

void Monitor::sonstige_Abfragen()
{
    debug_prozedur("sonstige_Abfragen");
    sa_start_zeit = svc.clock.zeitMs();
    debug_ausgabe(QStringLiteral("Sonstige Abfragen Thread"), diagnostics::Kanal::timer_sonstige_Abfragen);
    // The first and third cycle after a change of state read the user name again.
    const bool namenLesen = online_i == 1 || online_i == 3 || offline_i == 1 || offline_i == 3;
    platform::NetworkInfo *network = svc.network;
    platform::HostFacts *fakten = svc.hostFacts;
    const QString gatewayVorgabe = routeriplanv4_vorgabe;
    const QString lokalVorgabe = ipadressev4_vorgabe;

    // Only the next cycle reads the results, so they wait for it.
    svc.workers.startZumTakt([=, this, icmp = makeIcmp()]() -> platform::Workers::HandBack {
        try {
            QString benutzer;
            if (namenLesen && fakten)
                benutzer = fakten->userName();
            const QString gateway = probes::Getrouteriplanv4(icmp, network);
            QString lokal = lokalVorgabe;
            if (gateway != gatewayVorgabe) {
                lokal = icmp.GetIpAddressByName(fakten ? fakten->computerName() : QString());
                if (network)
                    lokal = probes::lokaleIpv4(lokal, gateway, network->ipv4Addresses());
            }
            return [this, gateway, lokal, benutzer] { BinFertigSA(gateway, lokal, benutzer); };
        } catch (...) {
            debug_ausgabe(QStringLiteral("+++++TsaThread.Execute exception"), diagnostics::Kanal::keiner);
            return {};
        }
    });
}

void Monitor::BinFertigSA(const QString &gateway, const QString &lokal, const QString &benutzer)
{
    if (!benutzer.isEmpty())
        username = benutzer;
    Paar werte{gateway, lokal};
    testSchalterAnwenden(*this, werte, {QStringLiteral("700.700.000.700"), QStringLiteral("2.12.196.2")},
                         {routeriplanv4_vorgabe, ipadressev4_vorgabe});
    routeriplanv4 = werte.a;
    ipadressev4 = werte.b;
}

void Monitor::startfakten_lesen()
{
    programmversion = QStringLiteral("Version: " QUOVEX_VERSION_TEXT);
    if (!svc.hostFacts)
        return;
    computername = svc.hostFacts->computerName();
    const platform::HostFacts::Version version = svc.hostFacts->systemVersion();
    winversion_major = version.major;
    winversion_minor = version.minor;
    distribution = svc.hostFacts->distribution();
    systemsprache = svc.hostFacts->languageName().left(7);
}

bool Monitor::IsAdmin()
{
    return svc.hostFacts && svc.hostFacts->isAdmin();
}

QString Monitor::Auf_GetCPUSpeed()
{
    return QString::number(roundHalfEven(svc.clock.cpuTaktMessen()));
}

} // namespace quovex::core
