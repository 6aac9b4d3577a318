#include "core/monitor.h"

#include "core/rounding.h"
#include "diagnostics/trace.h"
#include "probes/icmp.h"


namespace quovex::core {

namespace {

/** Elapsed time since `earlier` compared with an interval that may be negative
 *  (a negative interval counts as passed). */
bool mehrAls(uint32_t now, uint32_t earlier, int64_t interval)
{
    return int64_t(platform::elapsedMs(now, earlier)) > interval;
}

/** The same for readings kept as floating-point numbers. */
bool mehrAls(uint32_t now, double earlier, int64_t interval)
{
    return mehrAls(now, uint32_t(int64_t(earlier)), interval);
}

/** What one ping worker carries: its input captured at launch and its result. */
struct TPingThread {
    int rtt = 0;
    int nr = 0;
    QString ip, ipws, ws, zeit, bemerkung;
    int ping_status_i = -500;
    bool vorgabe_b = false;
    bool tracert_b = false;
    uint32_t zielstand = 0; ///< ping_ziel_stand at launch
    /** The name of the address is not asked for, even when this ping is due to. */
    bool ohneNamen = false;

    /** True when Execute() looks up the address of a name before the echo. */
    bool vorwaertsSuche() const
    {
        if (vorgabe_b || tracert_b || ipws.isEmpty())
            return !probes::isipok(ip);
        return !probes::isipok(ip) && !probes::isipok(ipws);
    }
    /** True when Execute() asks for the name of the address after the echo:
     *  every fifth ping while the target has no name. */
    bool rueckwaertsSuche() const
    {
        if (vorgabe_b || tracert_b || ipws.isEmpty() || ohneNamen || nr % 5 != 0)
            return false;
        if (probes::isipok(ip))
            return ip == ws || ws.isEmpty();
        return probes::isipok(ipws);
    }
    /** True when Execute() would only ping `ip`: no lookup of a name before
     *  or after. */
    bool nurEcho() const
    {
        if (vorgabe_b || tracert_b || ipws.isEmpty())
            return true;
        return probes::isipok(ip) && !rueckwaertsSuche();
    }

    void Execute(const probes::Icmp &icmp)
    {
        rtt = 0;
        ping_status_i = -500;
        if (vorgabe_b || tracert_b || ipws.isEmpty()) {
            rtt = icmp.Ping(ip, ping_status_i);
        } else if (probes::isipok(ip)) {
            const bool nameSuchen = rueckwaertsSuche();
            rtt = icmp.Ping(ip, ping_status_i);
            if (nameSuchen)
                ws = icmp.GetNameByIpAddress(ip);
        } else if (probes::isipok(ipws)) {
            const bool nameSuchen = rueckwaertsSuche();
            ip = ipws;
            rtt = icmp.Ping(ip, ping_status_i);
            if (nameSuchen)
                ws = icmp.GetNameByIpAddress(ip);
        } else {
            ws = ipws;
            ip = icmp.GetIpAddressByName(ipws);
            rtt = icmp.Ping(ip, ping_status_i);
        }
    }
};

} // namespace

Monitor::Monitor(Services services) : svc(services) {}

Monitor::~Monitor() { stop(); }

void Monitor::stop()
{
    stopped_b = true;
    offene_echos_.clear(); // their answers are no longer taken in
    svc.workers.shutdown();
    tracertAbkoppeln(); // a trace still out must not write into a monitor that is going
}

QString Monitor::zeitText(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

probes::Icmp Monitor::makeIcmp() const
{
    probes::Icmp icmp(svc.echo, svc.resolver);
    icmp.meldung = hooks.meldung;
    return icmp;
}

void Monitor::FormCreate_init()
{
    int intervall = int(roundHalfEven(svc.clock.cpuTaktMessen())) / 2;
    // A clock that cannot be measured must not give a timer that fires continuously.
    if (intervall < 1)
        intervall = 1000;
    timer_intervall = intervall;
    timer_intervall_basis = intervall;
    fehlermarke.clear();

    pc_ist_online_b = pc_ist_offline_b = false;
    pc_ist_offline_seit_time = svc.clock.now();
    online_i = offline_i = 0;
    neustart_status_i = 0;
    offene_threads_i = 0;
    wanip_wartezaehler = 0;

    ipadressev4 = QStringLiteral("127.0.0.1");
    ipadressev6 = QStringLiteral("0000:0000:0000:0000:0000:0000:0000:1");
    routeriplanv4 = QStringLiteral("127.0.0.0");
    routeriplanv6 = QStringLiteral("ff01::1");
    routerwanip = QStringLiteral("0.0.0.0");
    routerwanipv6 = QStringLiteral("0000:0000:0000:0000:0000:0000:0000:0000");
    pingip_anzeige = QStringLiteral("0.0.0.0");

    wanip_abfrage_zeit = 0;
    routerwanipabstand_i = 3600000;
    g_wanip_ok = true;
    wanip_laeuft_b = false;

    sa_aktualisierung = 2 * timer_intervall;

    ping_vorgabe_ip = QStringLiteral("8.8.8.8");
    ping_vorgabe_ws = QStringLiteral("default");
    ping_vorgabe_ipws.clear();
    {
        auto t = cs_tracert.lock();
        t->ping_ip.clear();
        t->ping_ws.clear();
    }
    ping_ipws.clear();
    ping_adresse_akt = QStringLiteral("default");
    ping_nr = 0;

    pingtest_status_i = 0;
    pingtest_start_ipws.clear();
    pingtest_result_ip.clear();
    pingtest_result_ws.clear();

    menu_auf = 0;
    startfakten_lesen();
    pc_war_online_b = false;
    seitenliste_fuellen();
}

void Monitor::FormCreate_start()
{
    programmstart_zeit = svc.clock.zeitMs();
    ping_start_zeit = 0;
    sa_start_zeit = 0;
    fixiert_b = cfg.fenster_fix_b;
    pausiert_b = false;
    timer_anlaufzyklen = 1;
}

void Monitor::pingZielNachLaden()
{
    for (int slot = 1; slot <= 100; ++slot)
        if (ping_liste_ipws[size_t(slot)] == ping_vorgabe_ws)
            ping_liste_ipws[size_t(slot)].clear();
    ping_liste_ipws[100] = ping_vorgabe_ws;
    if (ping_adresse_akt.isEmpty())
        ping_adresse_akt = QStringLiteral("default");
    if (ping_adresse_akt != ping_vorgabe_ip && ping_adresse_akt != ping_vorgabe_ws) {
        ping_ipws = ping_adresse_akt;
        ping_vorgabe_b = false;
    } else {
        auto t = cs_tracert.lock();
        t->ping_ip = ping_vorgabe_ip;
        t->ping_ws = ping_vorgabe_ws;
        ping_ipws = ping_vorgabe_ipws;
        ping_vorgabe_b = true;
    }
}

void Monitor::Timer1Timer()
{
    if (stopped_b)
        return;
    ergebnisseAbholen();
    aktuelle_zeit = svc.clock.zeitMs();
    const bool zeitTrace = diagnostics::TraceRouter::instance().wants(diagnostics::Kanal::Zeit_im_Timer);
    if (zeitTrace)
        debug_ausgabe(QStringLiteral("Timer1Timer Start: %1").arg(aktuelle_zeit), diagnostics::Kanal::Zeit_im_Timer);

    if (menu_auf != 0 && platform::elapsedMs(aktuelle_zeit, menu_auf) > 1000)
        menu_auf = 0;
    if (menu_auf != 0 || pausiert_b) {
        if (menu_auf != 0 && diagnostics::TraceRouter::instance().wants(diagnostics::Kanal::menu))
            debug_ausgabe(QStringLiteral("Timer1Timer: menu open since %1 ms")
                              .arg(platform::elapsedMs(aktuelle_zeit, menu_auf)),
                          diagnostics::Kanal::menu);
        return;
    }

    if (ping_vorgabe_b && online_i > 2 && !tracert_laeuft_b && tracertFaellig())
        Tracert_Thread();

    if (mehrAls(aktuelle_zeit, ping_start_zeit, cfg.sb_aktualisierungsgeschwindigkeit_ping_i)
        || (pc_ist_offline_b && !pc_war_offline_b) || online_i < 3)
        Ping_Thread();

    pingtestSchritt();

    if (online_i > 3)
        routerip_aus_cs_holen();

    t1_ipabfr_b = false;
    if (wanip_laeuft_b) {
        if (wanip_wartezaehler > 60) {
            wanip_laeuft_b = false;
            wanip_wartezaehler = 0;
        } else {
            ++wanip_wartezaehler;
        }
    }
    // After invalid results in a row the retry waits (see wanipErgebnisWerten).
    const bool wiederholen = !g_wanip_ok
        && (wanip_fehlversuche_i <= 1 || int32_t(aktuelle_zeit - wanip_naechster_versuch) >= 0);
    if (online_i > 2 && !wanip_laeuft_b)
        t1_ipabfr_b = wiederholen || mehrAls(aktuelle_zeit, wanip_abfrage_zeit, routerwanipabstand_i);
    if (t1_ipabfr_b) {
        wanip_abfrage_zeit = svc.clock.zeitMs();
        wanip_laeuft_b = true;
        if (diagnostics::TraceRouter::instance().wants(diagnostics::Kanal::timer_ipaktualisieren))
            debug_ausgabe(QStringLiteral("Timer1Timer: public address query started"),
                          diagnostics::Kanal::timer_ipaktualisieren);
        WanIp_Thread();
    }

    if ((sa_start_zeit == 0 && mehrAls(aktuelle_zeit, programmstart_zeit, 1000))
        || mehrAls(aktuelle_zeit, sa_start_zeit, sa_aktualisierung) || online_i == 1 || offline_i == 1)
        sonstige_Abfragen();

    {
        auto eingang = cs_pingwerte.lock();
        pingwertc = eingang->ping_eingang;
        eingang->ping_eingang = PingBuffer{};
    }

    Zustand_bewerten();

    if (diagnostics::TraceRouter::instance().wants(diagnostics::Kanal::Einordnung_pingwertc_in_pingwertea))
        for (const TPingwa &p : pingwertc)
            if (p.nr != 0)
                debug_ausgabe(QStringLiteral("Einordnung: nr %1 rtt %2").arg(p.nr).arg(p.rtt),
                              diagnostics::Kanal::Einordnung_pingwertc_in_pingwertea);
    Einordnung(pingwertc, pingwertea);

    if (timer_anlaufzyklen < 1) {
        if (hooks.setTimerInterval)
            hooks.setTimerInterval(timer_intervall);
        startphase_b = false;
    } else {
        --timer_anlaufzyklen;
    }

    if (cfg.loggen_b && letzte_geloggte_nr < pingwertea[1962].nr && hooks.logdateiSpeichern)
        hooks.logdateiSpeichern();
    if (hooks.neustartSchritt)
        hooks.neustartSchritt();
    if (hooks.anzeigeAktualisieren)
        hooks.anzeigeAktualisieren();
    if (diagnose_offen_b && hooks.diagnoseSpeicher)
        hooks.diagnoseSpeicher();

    aktuelle_zeit = svc.clock.zeitMs();
    if (zeitTrace)
        debug_ausgabe(QStringLiteral("Timer1Timer End: %1").arg(aktuelle_zeit), diagnostics::Kanal::Zeit_im_Timer);
}

void Monitor::ergebnisseAbholen()
{
    svc.workers.abholen();
    std::erase_if(offene_echos_, [](const std::function<bool()> &fertig) { return fertig(); });
}

void Monitor::Ping_Thread()
{
    debug_prozedur("Ping_Thread");
    auto job = std::make_shared<TPingThread>();
    {
        auto t = cs_tracert.lock();
        if (ping_vorgabe_b && !t->tracert_ziel_b) {
            t->ping_ip = ping_vorgabe_ip;
            t->ping_ws = ping_vorgabe_ws;
            ping_ipws = ping_vorgabe_ipws;
        }
        job->ip = t->ping_ip;
        job->ipws = ping_ipws;
        job->ws = t->ping_ws;
        job->vorgabe_b = ping_vorgabe_b;
        job->tracert_b = t->tracert_ziel_b;
        job->zielstand = t->ping_ziel_stand;
    }
    // One ping at a time may wait for a name server: while it hangs, pings that
    // need a name to be sent at all would only pile up behind it. They are not
    // started and take no number; a ping that would only ask for the name of
    // its address goes without.
    if (ping_namenssuche_b) {
        if (job->vorwaertsSuche()) {
            debug_ausgabe(QStringLiteral("Ping_Thread: the previous ping is still looking up %1, no ping now")
                              .arg(job->ipws),
                          diagnostics::Kanal::ping);
            return;
        }
        job->ohneNamen = true;
    }

    ping_start_zeit = svc.clock.zeitMs();
    ++ping_nr;
    if (ping_nr > kMaxPingNr) {
        for (TPingwa &p : pingwertea)
            p.nr = 0;
        letzte_geloggte_nr = 0;
        ping_nr = 1;
    }
    ++offene_threads_i;
    job->nr = ping_nr;
    if (diagnostics::TraceRouter::instance().wants(diagnostics::Kanal::timer_pingwechsel))
        debug_ausgabe(QStringLiteral("Ping target: %1 %2 %3").arg(job->ip, job->ws, job->ipws),
                      diagnostics::Kanal::timer_pingwechsel);
    debug_ausgabe(QStringLiteral("Ping_Thread nr %1 -> %2").arg(job->nr).arg(job->ip), diagnostics::Kanal::ping);

    platform::Clock *clock = &svc.clock;
    probes::Icmp icmp = makeIcmp();
    const auto abliefern = [this](const TPingThread &fertig) {
        const bool zielAktuell = fertig.zielstand == cs_tracert.lock()->ping_ziel_stand;
        BinFertigPing(fertig.rtt, fertig.nr, fertig.bemerkung, fertig.zeit, fertig.ws, fertig.ip,
                      fertig.ping_status_i, zielAktuell);
    };

    // An echo to an address that needs no lookup is sent from here; the next
    // cycles look for its answer. No thread waits for it, and without the beep
    // nothing would read its result earlier anyway.
    if (!cfg.ping_beep_b && job->nurEcho())
        if (auto offen = icmp.PingAbschicken(job->ip)) {
            job->zeit = zeitText(clock->now());
            offene_echos_.push_back([job, abliefern, ping = std::make_shared<probes::OffenerPing>(
                                                          std::move(*offen))] {
                const auto rtt = ping->nachsehen(job->ping_status_i);
                if (!rtt)
                    return false;
                job->rtt = *rtt;
                abliefern(*job);
                return true;
            });
            return;
        }

    // The worker sees only its own copy of the target and the services, never the monitor.
    // The result goes into the inbox that the next cycle reads, so it need not
    // wake the interface thread by itself, unless it is to beep at once.
    const bool sucht = job->vorwaertsSuche() || job->rueckwaertsSuche();
    if (sucht)
        ping_namenssuche_b = true;
    // Handed back however the worker ended.
    const auto sucheFertig = [this, sucht] {
        if (sucht)
            ping_namenssuche_b = false;
    };
    platform::Workers::Work work = [job, clock, icmp, abliefern, sucheFertig]() -> platform::Workers::HandBack {
        try {
            job->zeit = zeitText(clock->now());
            job->Execute(icmp);
        } catch (...) {
            debug_ausgabe(QStringLiteral("+++++TPingThread.Execute exception"), diagnostics::Kanal::keiner);
            return sucheFertig;
        }
        return [job, abliefern, sucheFertig] {
            sucheFertig();
            abliefern(*job);
        };
    };
    if (cfg.ping_beep_b)
        svc.workers.start(std::move(work));
    else
        svc.workers.startZumTakt(std::move(work));
}

void Monitor::BinFertigPing(int rtt, int nr, const QString &bemerkung_in, const QString &zeit,
                            const QString &ws_in, const QString &ip_in, int status,
                            bool zielAktuell)
{
    --offene_threads_i;
    if (cfg.ping_beep_b && hooks.beep)
        hooks.beep();
    QString bemerkung = bemerkung_in, ws = ws_in, ip = ip_in;
    switch (erzwungen()) {
    case Erzwungen::Online:
        rtt = 10 + zufallsZahl(89, false);
        status = 555;
        ip = QStringLiteral("7.7.7.7");
        bemerkung = QStringLiteral("online Test");
        debug_ausgabe(QStringLiteral("BinFertigPing: forced online"), diagnostics::Kanal::onlineschalten);
        break;
    case Erzwungen::Offline:
        rtt = -1;
        status = -1;
        ip = QStringLiteral("0.0.0.0");
        bemerkung = QStringLiteral("offline Test");
        debug_ausgabe(QStringLiteral("BinFertigPing: forced offline"), diagnostics::Kanal::onlineschalten);
        break;
    case Erzwungen::Nein:
        break;
    }
    try {
        {
            auto eingang = cs_pingwerte.lock();
            PingBuffer &ping_eingang = eingang->ping_eingang;
            std::move(ping_eingang.begin() + 1, ping_eingang.end(), ping_eingang.begin());
            TPingwa &neu = ping_eingang[kEingangSize - 1];
            neu.rtt = rtt;
            neu.nr = nr;
            neu.ip = ip;
            neu.ws = ws;
            neu.zeit = zeit;
            neu.bemerkung = bemerkung;
            neu.status = QString::number(status);
            neu.wanip = routerwanip;
            if (ip == ping_vorgabe_ip) {
                neu.ip = QStringLiteral("default");
                neu.ws.clear();
            }
        }
        if (!ping_vorgabe_b && zielAktuell) {
            pingip_anzeige = ip;
            auto t = cs_tracert.lock();
            t->ping_ip = ip;
            t->ping_ws = ws;
        }
    } catch (...) {
        debug_ausgabe(QStringLiteral("Error:TPingThread.SyncBinFertig;"), diagnostics::Kanal::keiner);
    }
    if (diagnostics::TraceRouter::instance().wants(diagnostics::Kanal::ping_debug))
        debug_ausgabe(QStringLiteral("BinFertigPing nr %1 rtt %2 status %3 ip %4 ws %5")
                          .arg(nr).arg(rtt).arg(status).arg(ip, ws),
                      diagnostics::Kanal::ping_debug);
}

void Monitor::Zustand_bewerten()
{
    pc_war_online_b = pc_ist_online_b;
    pc_war_offline_b = pc_ist_offline_b;
    const TPingwa &neu = pingwertc[kEingangSize - 1];
    if (neu.nr <= 1)
        return;

    const int r = neu.rtt;
    // An answered echo is online however fast it came back; rtt 0 means "under 1 ms".
    const bool beantwortet = r == 0 && neu.status == QLatin1String("0");
    if ((r > 0 && r < 5000) || beantwortet) {
        pc_ist_online_b = true;
        pc_ist_offline_b = false;
    } else if (r <= 0) {
        online_i = 0;
        pc_ist_offline_b = true;
        pc_ist_online_b = false;
    }

    if (pc_ist_online_b && !pc_war_online_b) {
        pc_ist_online_seit_time = svc.clock.now();
    } else if (pc_ist_online_b && pc_war_online_b) {
        if (cfg.expertenmodus_b && cfg.restart_b)
            neustart_status_i = 1;
        offline_i = 0;
        if (online_i == 3) {
            g_wanip_ok = false;
            // Emptied too, or the next cycle's take-over would bring back the
            // address from before a loss as valid and no new query would start.
            cs_wanip.lock()->wanip_ergebnis.clear();
            // A new connection may reach pages the old one did not: ask at once.
            wanip_fehlversuche_i = 0;
        }
        if (online_i < 99)
            ++online_i;
        if (pingtest_status_i == 0 && optionen_offen_b && aktuelle_zeit > pingtest_meldung_bis
            && hooks.statusZeile)
            hooks.statusZeile(ping_ipws.isEmpty() ? text_aktuell_online
                                                  : ping_ipws + QStringLiteral(" - ") + text_aktuell_online);
    } else if (!pc_ist_online_b && pc_war_online_b) {
        pc_ist_offline_seit_time = svc.clock.now();
    } else if (pc_ist_offline_b && pc_war_offline_b) {
        if (offline_i < 99)
            ++offline_i;
        online_i = 0;
        routerwanip = QStringLiteral("0.0.0.0");
        {
            // A new connection may have a new route: trace again without waiting.
            auto t = cs_tracert.lock();
            t->tracert_ziel_b = false;
            t->tracert_fehlversuche_i = 0;
        }
        if (svc.clock.zeitMs() > status_sperre_bis && optionen_offen_b && hooks.statusZeile)
            hooks.statusZeile(ping_ipws == QLatin1String("default")
                                  ? text_aktuell_offline
                                  : ping_ipws + QStringLiteral(" - ") + text_aktuell_offline);
    }
}

QString Monitor::pingtestStatusName(int code)
{
    switch (code) {
    case 0: return {};
    case 11002: return QStringLiteral("IP_DEST_NET_UNREACHABLE");
    case 11003: return QStringLiteral("IP_DEST_HOST_UNREACHABLE");
    case 11004: return QStringLiteral("IP_DEST_PROT_UNREACHABLE");
    case 11005: return QStringLiteral("IP_DEST_PORT_UNREACHABLE");
    case 11006: return QStringLiteral("IP_NO_RESOURCES");
    case 11007: return QStringLiteral("IP_BAD_OPTION");
    case 11008: return QStringLiteral("IP_HARDWARE_ERROR");
    case 11010: return QStringLiteral("IP_REQ_TIMED_OUT");
    case 11011: return QStringLiteral("IP_BAD_REQ");
    case 11012: return QStringLiteral("IP_BAD_ROUTE");
    case 11013:
    case 11014: return QStringLiteral("IP_TTL_EXPIRED");
    case 11018: return QStringLiteral("IP_BAD_DESTINATION");
    default: return QStringLiteral("UNKNOWN") + QString::number(code);
    }
}

void Monitor::pingtestStarten(const QString &eingabe)
{
    QString text = eingabe.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("default");
    if (text == ping_vorgabe_ip || text == ping_vorgabe_ws) {
        ping_vorgabe_b = true;
        auto t = cs_tracert.lock();
        t->tracert_ziel_b = false;
        ++t->ping_ziel_stand;
        return;
    }
    ping_adresse_akt = text;
    status_sperre_bis = double(svc.clock.zeitMs()) + 2000;
    pingtest_start_ipws = text;
    pingtest_status_i = 1;
}

void Monitor::pingtestSchritt()
{
    if (pingtest_status_i == 1) {
        pingtest_status_i = 2;
        PingTest_Thread();
    }
    if (pingtest_status_i == 3) {
        {
            auto t = cs_tracert.lock();
            t->ping_ip = pingtest_result_ip;
            t->ping_ws = pingtest_result_ws;
            ping_vorgabe_b = false;
            ++t->ping_ziel_stand;
        }
        ping_ipws = pingtest_start_ipws;
        pingtest_status_i = 0;
        if (optionen_offen_b) {
            pingtest_status_i = 5;
            pingtest_meldung = QStringLiteral("OK - ") + pingtest_start_ipws + QStringLiteral(" ");
            if (pingtest_start_ipws != pingtest_result_ip)
                pingtest_meldung += QStringLiteral("(") + pingtest_result_ip + QStringLiteral(")");
            else if (!pingtest_result_ws.isEmpty())
                pingtest_meldung += QStringLiteral("(") + pingtest_result_ws + QStringLiteral(")");
            pingtest_meldung_bis = double(aktuelle_zeit) + 2000;
            if (hooks.statusZeile)
                hooks.statusZeile(pingtest_meldung);
        }
        return; // state 5 waits for its deadline
    }
    if (pingtest_status_i == 4) {
        pingtest_status_i = 0;
        if (optionen_offen_b) {
            pingtest_status_i = 5;
            pingtest_meldung = pingtest_start_ipws + QStringLiteral(": ") + pingtest_result_status;
            pingtest_meldung_bis = double(aktuelle_zeit) + 3000;
            if (hooks.statusZeile)
                hooks.statusZeile(pingtest_meldung);
        }
        return;
    }
    if (pingtest_status_i == 5 && aktuelle_zeit > pingtest_meldung_bis) {
        pingtest_status_i = 0;
        if (optionen_offen_b && hooks.pingtestKnopfFrei)
            hooks.pingtestKnopfFrei();
        if (hooks.inispeichern)
            hooks.inispeichern();
    }
}

void Monitor::PingTest_Thread()
{
    ++offene_threads_i;
    const QString ziel = pingtest_start_ipws;
    debug_ausgabe(QStringLiteral("PingTest_Thread: %1").arg(ziel), diagnostics::Kanal::pingtest);
    probes::Icmp icmp = makeIcmp();
    svc.workers.start([this, ziel, icmp]() -> platform::Workers::HandBack {
        QString ip, ws, ok;
        int rtt = 0, status = 0;
        try {
            if (probes::isipok(ziel)) {
                ip = ziel;
                ws = icmp.GetNameByIpAddress(ziel);
            } else {
                ws = ziel;
                ip = icmp.GetIpAddressByName(ziel);
            }
            // An echo that timed out was sent and not answered: it is named by
            // its status like any failed echo. "Fehler" is kept for one that
            // could not be sent at all.
            if (ip == QLatin1String("0"))
                ok = QStringLiteral("keine oder falsche IP-Adresse");
            else if (!icmp.PingStatusRtt(ip, status, rtt) && status != platform::echo_status::ReqTimedOut)
                ok = QStringLiteral("Fehler");
        } catch (...) {
            debug_ausgabe(QStringLiteral("+++++PingTest:TPingTestThread.Execute exception"), diagnostics::Kanal::pingtest);
            return {};
        }
        return [this, rtt, status, ok, ip, ws] { BinFertigPingTest(rtt, status, ok, ip, ws); };
    });
}

void Monitor::BinFertigPingTest(int rtt, int status, const QString &ok_in, const QString &ip_in,
                                const QString &ws_in)
{
    QString ok = ok_in, ip = ip_in, ws = ws_in;
    if (const Erzwungen e = erzwungen(); e != Erzwungen::Nein) {
        ip = QStringLiteral("7.7.7.7");
        ws = QStringLiteral("Test-Ping-Server");
        ok.clear();
        status = e == Erzwungen::Offline ? -1 : 555;
        rtt = e == Erzwungen::Offline ? -1 : 100;
    }
    pingtest_result_ip = ip;
    pingtest_result_ws = ws;
    pingtest_result_ok = ok;
    int code = status;
    // A forced online test reports success; its made-up status is no error.
    if (diagnose_offen_b && cb_onlineschalten && !cb_offlineschalten)
        code = 0;
    if (ok == QLatin1String("keine oder falsche IP-Adresse"))
        code = 11018;
    else if (ok == QLatin1String("Fehler"))
        code = 2;
    pingtest_result_wert = QString::number(rtt);
    if (rtt > 5000 || rtt <= 0)
        pingtest_result_wert += QStringLiteral("<>");
    pingtest_result_status = pingtestStatusName(code);
    --offene_threads_i;
    pingtest_status_i = 4;
    if (pingtest_result_status.isEmpty() && pingtest_result_ok.isEmpty() && !pingtest_result_ip.isEmpty()) {
        pingtest_status_i = 3;
        ping_vorgabe_b = false;
    }
    debug_ausgabe(QStringLiteral("BinFertigPingTest: %1 %2 %3 %4")
                      .arg(pingtest_result_ip, pingtest_result_ws, pingtest_result_wert, pingtest_result_status),
                  diagnostics::Kanal::pingtest_debug);
}

} // namespace quovex::core
