#pragma once

#include "core/guarded.h"
#include "core/ping_result.h"
#include "platform/clock.h"
#include "probes/icmp.h"
#include "probes/public_address.h"
#include "platform/echo.h"
#include "platform/host_facts.h"
#include "platform/http_client.h"
#include "platform/network_info.h"
#include "platform/resolver.h"
#include "platform/workers.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace quovex::core {

/** The platform services the monitor works with; the program passes the Linux
 *  ones, tests pass fakes. All must outlive the monitor. */
struct Services {
    platform::Clock &clock;
    platform::EchoService &echo;
    platform::Resolver &resolver;
    platform::Workers &workers;
    platform::HttpClient *http = nullptr;       ///< none: no public address
    platform::NetworkInfo *network = nullptr;   ///< none: no gateway, no IPv6 address
    platform::HostFacts *hostFacts = nullptr;   ///< none: empty names, no rights
};

/** What the monitor asks of the windows and of later subsystems. Every hook may
 *  stay empty; the monitor then skips that step. All run on the interface thread. */
struct MonitorHooks {
    std::function<void(int ms)> setTimerInterval;  ///< period of the cycle timer
    std::function<void()> anzeigeAktualisieren;    ///< redraw the main window
    std::function<void()> inispeichern;            ///< save all settings
    std::function<void()> logdateiSpeichern;       ///< write the ping log
    std::function<void()> neustartSchritt;         ///< restart-after-loss step
    std::function<void()> diagnoseSpeicher;        ///< diagnostics memory panel
    std::function<void()> beep;                    ///< the system's default beep
    std::function<void(const QString &)> statusZeile; ///< options window's status line
    std::function<void()> pingtestKnopfFrei;       ///< options window: test button enabled again
    std::function<void()> ipsammlungAus;           ///< diagnostics: collection run ended
    /** A message for the user from a probe; called on a worker thread, so the
     *  receiver must hand it to the interface thread itself. */
    std::function<void(const QString &)> meldung;
};

class Monitor;

/** What cs_tracert guards: the address and name the pings go to, and the route
 *  trace's choice and its back-off (written by the trace's worker too). */
struct TracertZustand {
    QString ping_ip, ping_ws;
    bool tracert_ziel_b = false;
    /** Traces in a row that ended without choosing a hop. */
    int tracert_fehlversuche_i = 0;
    /** Time (zeitMs) before which no new trace starts while fehlversuche > 0. */
    uint32_t tracert_naechster_versuch = 0;
    /** Counts the user's target changes; a ping or trace launched under an
     *  older count must not put its target back. */
    uint32_t ping_ziel_stand = 0;
};

/** What cs_wanip guards: the hand-over cell of the public address. */
struct WanIpZelle {
    QString wanip_ergebnis;
};

/** What cs_pingwerte guards: results handed back and not yet taken by the cycle. */
struct PingEingang {
    PingBuffer ping_eingang{};
};

/** What the expert display's ping-target label shows. */
struct PingZielAnzeige {
    bool vorgabe = true; ///< the default target, not yet replaced by a traced hop
    QString ip, ws, ipws;
};

/** Retry waits after failures in a row: the public address retries once at
 *  once, then after 10 s doubling up to its regular interval; the route trace
 *  after 1 min doubling up to 1 h. */
inline constexpr int kWanipWarteStartMs = 10000;
inline constexpr int kTracertWarteStartMs = 60000;
inline constexpr int kTracertWarteMaxMs = 3600000;

/** The diagnostics window's forced results; offline wins when both are set. */
enum class Erzwungen { Nein, Online, Offline };

/** Lets a route-trace worker reach its monitor only while it lives: the worker
 *  holds `mutex` for its whole hand-back, and the monitor clears `monitor` under
 *  it before it goes away. */
struct TracertAnker {
    explicit TracertAnker(Monitor *m) : monitor(m) {}
    std::mutex mutex;
    Monitor *monitor;
};

/** All monitor state and the monitor cycle. Interface thread only, except the
 *  members guarded by the three locks. */
class Monitor {
public:
    explicit Monitor(Services services);
    ~Monitor();
    Monitor(const Monitor &) = delete;
    Monitor &operator=(const Monitor &) = delete;

    Services svc;
    MonitorHooks hooks;
    settings::Settings cfg;

    /** First values of all state and the cycle period (the monitor's share of the
     *  main window's creation). The settings are loaded afterwards by the caller. */
    void FormCreate_init();
    /** The last steps of the creation: start time taken, cycle about to begin. */
    void FormCreate_start();
    /** One run of the monitor cycle. */
    void Timer1Timer();
    /** The stop path's monitor share: no more cycles; hand-backs from now on are dropped. */
    void stop();
    /** Takes in what waits for the cycle: the workers' kept hand-backs and the
     *  answers to echoes sent without a worker. Runs first in every cycle. */
    void ergebnisseAbholen();
    /** Echoes sent without a worker whose answer is not yet taken in. */
    int offeneEchos() const { return int(offene_echos_.size()); }
    bool stopped() const { return stopped_b; }

    // Ping measurement.
    void Ping_Thread();
    /** `zielAktuell`: the ping was launched for the target still in use; a ping
     *  launched before the target changed hands back its result but leaves the
     *  target alone. */
    void BinFertigPing(int rtt, int nr, const QString &bemerkung, const QString &zeit,
                       const QString &ws, const QString &ip, int status, bool zielAktuell = true);
    void Zustand_bewerten();

    // Ping target test.
    void PingTest_Thread();
    void BinFertigPingTest(int rtt, int status, const QString &ok, const QString &ip,
                           const QString &ws);
    /** Options window's test button with the entered (untrimmed) text. */
    void pingtestStarten(const QString &eingabe);
    static QString pingtestStatusName(int code);

    // Route trace, public address, other queries.
    void Tracert_Thread();
    /** Route-trace hand-back; runs on the trace's worker (takes cs_tracert). */
    /** `zielStand`: cs_tracert's ping_ziel_stand when the trace started; a
     *  target the user chose since then stays. */
    void BinFertigTracert(const QString &ip, const QString &ws, uint32_t zielStand);
    /** Stop path: from now on route traces still running hand nothing back.
     *  Waits for a hand-back in progress. Call without holding cs_tracert. */
    void tracertAbkoppeln();
    void routerip_aus_cs_holen();
    void WanIp_Thread();
    void BinFertigWanIP(const QString &result);
    /** What a discovery started now would do, copied from the monitor's state;
     *  the diagnostics window's test runs probes::wanip_ermitteln on it directly. */
    probes::WanIpAuftrag wanipAuftrag() const;
    void sonstige_Abfragen();
    void BinFertigSA(const QString &gateway, const QString &lokal, const QString &benutzer);
    /** Fills and shuffles seitenliste (the creation's share; draws from `zufall`). */
    void seitenliste_fuellen();
    /** Reads computername, the versions and systemsprache (the creation's share). */
    void startfakten_lesen();
    /** Processor clock in MHz as decimal text (diagnostics). */
    QString Auf_GetCPUSpeed();
    /** Administrator rights of the user (options window). */
    bool IsAdmin();

    /** Which result the diagnostics window forces now. Any thread. */
    Erzwungen erzwungen() const;

    /** Applies the loaded ping target rules (slot "default" handling, default target). */
    void pingZielNachLaden();

    // --- Values fixed at start ---
    int timer_intervall = 1000;
    int timer_intervall_basis = 1000;
    int sa_aktualisierung = 2000;
    uint32_t programmstart_zeit = 0;
    QString fehlermarke;
    QString startstempel;

    // --- Cycle ---
    uint32_t aktuelle_zeit = 0;
    uint32_t menu_auf = 0;
    bool pausiert_b = false;
    int timer_anlaufzyklen = 1;
    bool startphase_b = true;
    uint32_t ping_start_zeit = 0;
    int routerwanipabstand_i = 3600000;
    double wanip_abfrage_zeit = 0;
    bool t1_ipabfr_b = false;
    bool g_wanip_ok = true;
    bool wanip_laeuft_b = false;
    int wanip_wartezaehler = 0;
    /** Position in seitenliste the next discovery asks; moves on after an invalid result. */
    int wanip_seite_i = 0;
    /** Discoveries in a row that gave no valid address. */
    int wanip_fehlversuche_i = 0;
    /** Time (zeitMs) before which no retry starts while fehlversuche > 1. */
    uint32_t wanip_naechster_versuch = 0;
    uint32_t sa_start_zeit = 0;
    std::atomic<bool> tracert_laeuft_b = false; ///< also cleared by the trace's worker
    int letzte_geloggte_nr = 0;
    int offene_threads_i = 0;
    int neustart_status_i = 0;
    bool fixiert_b = false;

    // --- Connection state ---
    bool pc_ist_online_b = false;
    bool pc_ist_offline_b = false;
    bool pc_war_online_b = false;
    bool pc_war_offline_b = false;
    int online_i = 0;
    int offline_i = 0;
    QDateTime pc_ist_online_seit_time;
    QDateTime pc_ist_offline_seit_time;

    // --- Ping results ---
    PingBuffer pingwertc{};
    PingHistory pingwertea{};

    // --- Ping target ---
    QString ping_ipws; ///< ping_ip and ping_ws live in cs_tracert
    QString ping_vorgabe_ip = QStringLiteral("8.8.8.8");
    QString ping_vorgabe_ws = QStringLiteral("default");
    QString ping_vorgabe_ipws;
    bool ping_vorgabe_b = true;
    QString ping_adresse_akt = QStringLiteral("default");
    std::array<QString, 101> ping_liste_ipws; ///< slots 1..100; [0] unused
    QString pingip_anzeige = QStringLiteral("0.0.0.0");
    int32_t ping_nr = 0;
    /** A ping worker that looks up a name has not yet handed back. */
    bool ping_namenssuche_b = false;

    // --- Ping target test ---
    int pingtest_status_i = 0;
    QString pingtest_start_ipws, pingtest_result_ip, pingtest_result_ws;
    QString pingtest_result_wert, pingtest_result_status, pingtest_result_ok;
    QString pingtest_meldung;
    double pingtest_meldung_bis = 0;
    double status_sperre_bis = 0;

    // --- Addresses ---
    QString ipadressev4 = QStringLiteral("127.0.0.1");
    QString ipadressev6 = QStringLiteral("0000:0000:0000:0000:0000:0000:0000:1");
    QString routeriplanv4 = QStringLiteral("127.0.0.0");
    QString routeriplanv6 = QStringLiteral("ff01::1");
    QString routerwanip = QStringLiteral("0.0.0.0");
    QString routerwanipv6 = QStringLiteral("0000:0000:0000:0000:0000:0000:0000:0000");
    const QString ipadressev4_vorgabe = QStringLiteral("127.0.0.1");
    const QString routeriplanv4_vorgabe = QStringLiteral("127.0.0.0");
    const QString routerwanip_vorgabe = QStringLiteral("0.0.0.0");

    // --- Public address discovery ---
    QStringList seitenliste;          ///< filled and shuffled once at start
    bool ipsammlung_b = false;        ///< diagnostics: next discovery is a collection run
    bool wanip_testmodus_b = false;   ///< diagnostics: scan wanip_testseite, fetch nothing
    QString wanip_testseite;
    QString ipsammlung_ordner;        ///< folder of the collection file; empty: the default
    int wanip_zeitlimit_ms = 30000;   ///< whole fetch of one page
    qint64 wanip_hoechstmenge = 1 << 20; ///< bytes read of one page at most
    /** Random draws in 0..bound-1 for the page shuffle and the forced-online test
     *  address; empty: a generator seeded from the clock. */
    std::function<int(int bound)> zufall;

    // --- Host facts ---
    QString computername;
    QString username;
    int winversion_major = 0;
    int winversion_minor = 0;
    QString distribution; ///< empty when the system does not name it
    QString systemsprache;
    QString programmversion;

    // --- Texts of the current language the monitor writes itself ---
    QString text_aktuell_online = QStringLiteral("currently online");
    QString text_aktuell_offline = QStringLiteral("currently offline");

    // --- Windows that the logic looks at ---
    bool optionen_offen_b = false;    ///< the options window exists
    // The route trace's worker reads these three, hence atomic.
    std::atomic<bool> diagnose_offen_b = false;   ///< the diagnostics window exists
    std::atomic<bool> cb_onlineschalten = false;  ///< diagnostics: force results online
    std::atomic<bool> cb_offlineschalten = false; ///< diagnostics: force results offline

    // --- State shared with workers, each reachable only under its lock ---
    Guarded<PingEingang> cs_pingwerte;
    Guarded<WanIpZelle> cs_wanip;
    Guarded<TracertZustand> cs_tracert;

    /** The ping target as the expert display shows it; a target other than the
     *  default is also noted as `pingip_anzeige`. */
    PingZielAnzeige pingZielAnzeige();

    /** Text form of a result's time stamp. */
    static QString zeitText(const QDateTime &dateTime);

    /** Echo primitives for a worker, with the monitor's message hook. */
    probes::Icmp makeIcmp() const;

private:
    /** Whether the back-off lets a new route trace start now (cycle step 4). */
    bool tracertFaellig();
    /** Notes a trace that chose no hop; any thread. */
    void tracertOhneWahl();
    /** Notes a discovery's result for the page rotation and the back-off. */
    void wanipErgebnisWerten(const QString &result);
    /** Advances the ping target test (cycle step 6). */
    void pingtestSchritt();
    bool stopped_b = false;
    /** Echoes on their way: each looks for its answer, hands it back and says
     *  true once it is done. */
    std::vector<std::function<bool()>> offene_echos_;
    /** A draw from `zufall`, else from zufall_standard_ seeded from the clock. */
    int zufallsZahl(int bound, bool neuSaeen);
    std::mt19937 zufall_standard_{0};
    bool zufall_gesaet_ = false;

    /** Detaches the trace anchor when the monitor goes, in case stop() did not. */
    struct AnkerHalter {
        std::shared_ptr<TracertAnker> anker;
        ~AnkerHalter();
    };
    // Declared last so that it is destroyed first.
    AnkerHalter tracert_anker_{std::make_shared<TracertAnker>(this)};
};

} // namespace quovex::core
