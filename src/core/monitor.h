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
    platform::HttpClient *http = nullptr; ///< none: no public address
    platform::NetworkInfo *network = nullptr; ///< none: no gateway, no IPv6 address
    platform::HostFacts *hostFacts = nullptr; ///< none: empty names, no rights
};

/** What the monitor asks of the windows and of later subsystems. Every hook may
 *  stay empty; the monitor then skips that step. All run on the interface thread. */
struct MonitorHooks {
    std::function<void(int ms)> setTimerInterval; ///< period of the cycle timer
    std::function<void()> updateDisplay; ///< redraw the main window
    std::function<void()> saveSettings; ///< save all settings
    std::function<void()> saveLog; ///< write the ping log
    std::function<void()> restartStep; ///< restart-after-loss step
    std::function<void()> updateMemoryPanel; ///< diagnostics memory panel
    std::function<void()> beep; ///< the system's default beep
    std::function<void(const QString &)> showStatusLine; ///< options window's status line
    std::function<void()> enableTargetTestButton; ///< options window: test button enabled again
    std::function<void()> addressCollectionEnded; ///< diagnostics: collection run ended
    /** A message for the user from a probe; called on a worker thread, so the
     *  receiver must hand it to the interface thread itself. */
    std::function<void(const QString &)> message;
};

class Monitor;

/** What routeTraceState guards: the address and name the pings go to, and the route
 *  trace's choice and its back-off (written by the trace's worker too). */
struct RouteTraceState {
    QString pingAddress, pingHostName;
    bool targetFromRouteTrace = false;
    /** Traces in a row that ended without choosing a hop. */
    int failedTraces = 0;
    /** Time (nowMs) before which no new trace starts while fehlversuche > 0. */
    uint32_t nextTraceAt = 0;
    /** Counts the user's target changes; a ping or trace launched under an
     *  older count must not put its target back. */
    uint32_t targetChangeCount = 0;
};

/** What publicAddressCell guards: the hand-over cell of the public address. */
struct PublicAddressCell {
    QString result;
};

/** What pingInbox guards: results handed back and not yet taken by the cycle. */
struct PingInbox {
    PingBuffer inbox{};
};

/** What the expert display's ping-target label shows. */
struct PingTargetDisplay {
    bool isDefault = true; ///< the default target, not yet replaced by a traced hop
    QString address, hostName, target;
};

/** Retry waits after failures in a row: the public address retries once at
 *  once, then after 10 s doubling up to its regular interval; the route trace
 *  after 1 min doubling up to 1 h. */
inline constexpr int kPublicAddressRetryStartMs = 10000;
inline constexpr int kRouteTraceRetryStartMs = 60000;
inline constexpr int kRouteTraceRetryMaxMs = 3600000;

/** The diagnostics window's forced results; offline wins when both are set. */
enum class ForcedResult { None, Online, Offline };

/** Lets a route-trace worker reach its monitor only while it lives: the worker
 *  holds `mutex` for its whole hand-back, and the monitor clears `monitor` under
 *  it before it goes away. */
struct RouteTraceAnchor {
    explicit RouteTraceAnchor(Monitor *owner) : monitor(owner) {}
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
    void initialize();
    /** The last steps of the creation: start time taken, cycle about to begin. */
    void start();
    /** One run of the monitor cycle. */
    void tick();
    /** The stop path's monitor share: no more cycles; hand-backs from now on are dropped. */
    void stop();
    /** Takes in what waits for the cycle: the workers' kept hand-backs and the
     *  answers to echoes sent without a worker. Runs first in every cycle. */
    void collectResults();
    /** Echoes sent without a worker whose answer is not yet taken in. */
    int pendingEchoCount() const { return int(pendingEchoes_.size()); }
    bool stopped() const { return stopped_; }

    // Ping measurement.
    void startPing();
    /** `targetCurrent`: the ping was launched for the target still in use; a ping
     *  launched before the target changed hands back its result but leaves the
     *  target alone. */
    void onPingFinished(int rtt, int number, const QString &remark, const QString &time,
                        const QString &hostName, const QString &ip, int status,
                        bool targetCurrent = true);
    void evaluateState();

    // Ping target test.
    void startTargetTest();
    void onTargetTestFinished(int rtt, int status, const QString &error, const QString &ip,
                              const QString &hostName);
    /** Options window's test button with the entered (untrimmed) text. */
    void testTarget(const QString &input);
    static QString echoStatusName(int code);

    // Route trace, public address, other queries.
    void startRouteTrace();
    /** Route-trace hand-back; runs on the trace's worker (takes routeTraceState). */
    /** `targetChangeCount`: routeTraceState's targetChangeCount when the trace started; a
     *  target the user chose since then stays. */
    void onRouteTraceFinished(const QString &ip, const QString &hostName,
                              uint32_t targetChangeCount);
    /** Stop path: from now on route traces still running hand nothing back.
     *  Waits for a hand-back in progress. Call without holding routeTraceState. */
    void detachRouteTraces();
    void takePublicAddress();
    void startPublicAddressDiscovery();
    void onPublicAddressFinished(const QString &result);
    /** What a discovery started now would do, copied from the monitor's state;
     *  the diagnostics window's test runs probes::discoverPublicAddress on it directly. */
    probes::PublicAddressJob publicAddressJob() const;
    void startHostQueries();
    void onHostQueriesFinished(const QString &gateway, const QString &local,
                               const QString &userName);
    /** Fills and shuffles seitenliste (the creation's share; draws from `zufall`). */
    void fillAddressPages();
    /** Reads computername, the versions and systemsprache (the creation's share). */
    void readHostFacts();
    /** Processor clock in MHz as decimal text (diagnostics). */
    QString cpuClockRate();
    /** Administrator rights of the user (options window). */
    bool isAdmin();

    /** Which result the diagnostics window forces now. Any thread. */
    ForcedResult forcedResult() const;

    /** Applies the loaded ping target rules (slot "default" handling, default target). */
    void applyLoadedPingTarget();

    // --- Values fixed at start ---
    int tickInterval = 1000;
    int baseTickInterval = 1000;
    int hostQueryInterval = 2000;
    uint32_t startedAtMs = 0;
    QString errorMarker;
    QString startStamp;

    // --- Cycle ---
    uint32_t cycleTime = 0;
    uint32_t menuOpenedAt = 0;
    bool paused = false;
    int startUpCycles = 1;
    bool inStartUp = true;
    uint32_t lastPingAt = 0;
    int discoveryInterval = 3600000;
    double lastDiscoveryAt = 0;
    bool discoveryDue = false;
    bool publicAddressValid = true;
    bool discoveryRunning = false;
    int discoveryWaitCycles = 0;
    /** Position in seitenliste the next discovery asks; moves on after an invalid result. */
    int pageIndex = 0;
    /** Discoveries in a row that gave no valid address. */
    int failedDiscoveries = 0;
    /** Time (nowMs) before which no retry starts while fehlversuche > 1. */
    uint32_t nextDiscoveryAt = 0;
    uint32_t lastHostQueryAt = 0;
    std::atomic<bool> traceRunning = false; ///< also cleared by the trace's worker
    int lastLoggedNumber = 0;
    int probesInFlight = 0;
    int restartState = 0;
    bool pinned = false;

    // --- Connection state ---
    bool isOnline = false;
    bool isOffline = false;
    bool wasOnline = false;
    bool wasOffline = false;
    int onlineCount = 0;
    int offlineCount = 0;
    QDateTime onlineSince;
    QDateTime offlineSince;

    // --- Ping results ---
    PingBuffer newResults{};
    PingHistory history{};

    // --- Ping target ---
    QString target; ///< the address and host name pinged live in routeTraceState
    QString defaultAddress = QStringLiteral("8.8.8.8");
    QString defaultHostName = QStringLiteral("default");
    QString defaultTarget;
    bool usingDefault = true;
    QString currentTarget = QStringLiteral("default");
    std::array<QString, 101> targetList; ///< slots 1..100; [0] unused
    QString displayedAddress = QStringLiteral("0.0.0.0");
    int32_t pingNumber = 0;
    /** A ping worker that looks up a name has not yet handed back. */
    bool lookupPending = false;

    // --- Ping target test ---
    int targetTestState = 0;
    QString testedTarget, resultAddress, resultHostName;
    QString resultValue, resultStatus, resultError;
    QString resultMessage;
    double resultMessageUntil = 0;
    double statusLineQuietUntil = 0;

    // --- Addresses ---
    QString localAddress = QStringLiteral("127.0.0.1");
    QString localAddressV6 = QStringLiteral("0000:0000:0000:0000:0000:0000:0000:1");
    QString gatewayAddress = QStringLiteral("127.0.0.0");
    QString gatewayAddressV6 = QStringLiteral("ff01::1");
    QString publicAddress = QStringLiteral("0.0.0.0");
    QString publicAddressV6 = QStringLiteral("0000:0000:0000:0000:0000:0000:0000:0000");
    const QString defaultLocalAddress = QStringLiteral("127.0.0.1");
    const QString defaultGatewayAddress = QStringLiteral("127.0.0.0");
    const QString defaultPublicAddress = QStringLiteral("0.0.0.0");

    // --- Public address discovery ---
    QStringList addressPages; ///< filled and shuffled once at start
    bool collectionRun = false; ///< diagnostics: next discovery is a collection run
    bool pageTestMode = false; ///< diagnostics: scan testPage, fetch nothing
    QString testPage;
    QString collectionFolder; ///< folder of the collection file; empty: the default
    int pageTimeoutMs = 30000; ///< whole fetch of one page
    qint64 pageMaxBytes = 1 << 20; ///< bytes read of one page at most
    /** Random draws in 0..bound-1 for the page shuffle and the forced-online test
     *  address; empty: a generator seeded from the clock. */
    std::function<int(int bound)> randomSource;

    // --- Host facts ---
    QString machineName;
    QString username;
    int systemVersionMajor = 0;
    int systemVersionMinor = 0;
    QString distribution; ///< empty when the system does not name it
    QString systemLanguage;
    QString programVersion;

    // --- Texts of the current language the monitor writes itself ---
    QString currentlyOnlineText = QStringLiteral("currently online");
    QString currentlyOfflineText = QStringLiteral("currently offline");

    // --- Windows that the logic looks at ---
    bool optionsOpen = false; ///< the options window exists
    // The route trace's worker reads these three, hence atomic.
    std::atomic<bool> diagnosticsOpen = false; ///< the diagnostics window exists
    std::atomic<bool> forceOnline = false; ///< diagnostics: force results online
    std::atomic<bool> forceOffline = false; ///< diagnostics: force results offline

    // --- State shared with workers, each reachable only under its lock ---
    Guarded<PingInbox> pingInbox;
    Guarded<PublicAddressCell> publicAddressCell;
    Guarded<RouteTraceState> routeTraceState;

    /** The ping target as the expert display shows it; a target other than the
     *  default is also noted as `displayedAddress`. */
    PingTargetDisplay pingTargetDisplay();

    /** Text form of a result's time stamp. */
    static QString timeText(const QDateTime &dateTime);

    /** Echo primitives for a worker, with the monitor's message hook. */
    probes::Icmp makeIcmp() const;

private:
    /** Whether the back-off lets a new route trace start now (cycle step 4). */
    bool routeTraceDue();
    /** Notes a trace that chose no hop; any thread. */
    void noteRouteTraceFailed();
    /** Notes a discovery's result for the page rotation and the back-off. */
    void notePublicAddressResult(const QString &result);
    /** Advances the ping target test (cycle step 6). */
    void targetTestStep();
    bool stopped_ = false;
    /** Echoes on their way: each looks for its answer, hands it back and says
     *  true once it is done. */
    std::vector<std::function<bool()>> pendingEchoes_;
    /** A draw from `zufall`, else from defaultRandom_ seeded from the clock. */
    int randomNumber(int bound, bool reseed);
    std::mt19937 defaultRandom_{0};
    bool randomSeeded_ = false;

    /** Detaches the trace anchor when the monitor goes, in case stop() did not. */
    struct AnchorHolder {
        std::shared_ptr<RouteTraceAnchor> anchor;
        ~AnchorHolder();
    };
    // Declared last so that it is destroyed first.
    AnchorHolder routeTraceAnchor_{std::make_shared<RouteTraceAnchor>(this)};
};

} // namespace quovex::core
