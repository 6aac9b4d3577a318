#pragma once

#include "core/ping_result.h"
#include "platform/clock.h"
#include "probes/icmp.h"
#include "platform/echo.h"
#include "platform/resolver.h"
#include "platform/workers.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <mutex>

namespace quovex::core {

/** The platform services the monitor works with; the program passes the Linux
 *  ones, tests pass fakes. All must outlive the monitor. */
struct Services {
    platform::Clock &clock;
    platform::EchoService &echo;
    platform::Resolver &resolver;
    platform::Workers &workers;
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
    /** A message for the user from a probe; called on a worker thread, so the
     *  receiver must hand it to the interface thread itself. */
    std::function<void(const QString &)> meldung;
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
    bool stopped() const { return stopped_b; }

    // Ping measurement.
    void Ping_Thread();
    void BinFertigPing(int rtt, int nr, const QString &bemerkung, const QString &zeit,
                       const QString &ws, const QString &ip, int status);
    void Zustand_bewerten();

    // Ping target test.
    void PingTest_Thread();
    void BinFertigPingTest(int rtt, int status, const QString &ok, const QString &ip,
                           const QString &ws);
    /** Options window's test button with the entered (untrimmed) text. */
    void pingtestStarten(const QString &eingabe);
    static QString pingtestStatusName(int code);

    // Later subsystems: route trace, public address, other queries.
    void Tracert_Thread();
    void routerip_aus_cs_holen();
    void WanIp_Thread();
    void sonstige_Abfragen();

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
    uint32_t sa_start_zeit = 0;
    bool tracert_laeuft_b = false;
    bool tracert_ziel_b = false; ///< guarded by cs_tracert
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
    PingBuffer ping_eingang{}; ///< guarded by cs_pingwerte
    PingBuffer pingwertc{};
    PingHistory pingwertea{};

    // --- Ping target ---
    QString ping_ip, ping_ws, ping_ipws; ///< ping_ip and ping_ws guarded by cs_tracert
    QString ping_vorgabe_ip = QStringLiteral("8.8.8.8");
    QString ping_vorgabe_ws = QStringLiteral("default");
    QString ping_vorgabe_ipws;
    bool ping_vorgabe_b = true;
    QString ping_adresse_akt = QStringLiteral("default");
    std::array<QString, 101> ping_liste_ipws; ///< slots 1..100; [0] unused
    QString pingip_anzeige = QStringLiteral("0.0.0.0");
    int32_t ping_nr = 0;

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

    // --- Texts of the current language the monitor writes itself ---
    QString text_aktuell_online = QStringLiteral("currently online");
    QString text_aktuell_offline = QStringLiteral("currently offline");

    // --- Windows that the logic looks at ---
    bool optionen_offen_b = false;    ///< the options window exists
    bool diagnose_offen_b = false;    ///< the diagnostics window exists
    bool cb_onlineschalten = false;   ///< diagnostics: force results online
    bool cb_offlineschalten = false;  ///< diagnostics: force results offline

    // --- Locks ---
    std::mutex cs_pingwerte;
    std::mutex cs_wanip;
    std::mutex cs_tracert;

    /** Round to the nearest whole number, halves to the even neighbour. */
    static int roundHalfEven(double value);
    /** Text form of a result's time stamp. */
    static QString zeitText(const QDateTime &dateTime);

    /** Echo primitives for a worker, with the monitor's message hook. */
    probes::Icmp makeIcmp() const;

private:
    /** Advances the ping target test (cycle step 6). */
    void pingtestSchritt();
    bool stopped_b = false;
};

} // namespace quovex::core
