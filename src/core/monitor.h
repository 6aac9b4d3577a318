#pragma once

#include "core/connection_state.h"
#include "core/forced_results.h"
#include "core/gateway_witness.h"
#include "core/host_info.h"
#include "core/monitor_notifier.h"
#include "core/ping_result.h"
#include "core/ping_scheduler.h"
#include "core/ping_target.h"
#include "core/public_address_discovery.h"
#include "core/route_trace_schedule.h"
#include "core/target_test.h"
#include "platform/clock.h"
#include "platform/echo.h"
#include "platform/host_facts.h"
#include "platform/http_client.h"
#include "platform/network_info.h"
#include "platform/resolver.h"
#include "platform/workers.h"
#include "probes/icmp.h"
#include "probes/public_address.h"
#include "settings/persisted_state.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

namespace quovex::core {

class RestartStep;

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

/** The timer that runs the cycle; an interval of 0 or less stops it. */
class CycleTimer {
public:
    virtual ~CycleTimer() = default;
    virtual void setInterval(int ms) = 0;
};

class Monitor;

/** Lets a route-trace worker reach its monitor only while it lives: the worker
 *  holds `mutex` for its whole hand-back, and the monitor clears `monitor` under
 *  it before it goes away. */
struct RouteTraceAnchor {
    explicit RouteTraceAnchor(Monitor *owner) : monitor(owner) {}
    std::mutex mutex;
    Monitor *monitor;
};

/** The monitor cycle: runs the probes in the order the cycle needs and keeps
 *  their parts together. Windows read the parts through the const accessors and
 *  act through the commands. Interface thread only, except what says otherwise. */
class Monitor {
public:
    explicit Monitor(Services services);
    ~Monitor();
    Monitor(const Monitor &) = delete;
    Monitor &operator=(const Monitor &) = delete;

    const Services &services() const { return svc_; }
    /** The user's settings: the options window and the store change them, the
     *  cycle reads them. */
    const settings::Settings &settings() const { return settings_; }
    settings::Settings &settings() { return settings_; }
    MonitorNotifier &notifier() { return notifier_; }

    // --- Wiring: what the monitor asks of the rest of the program ---
    void setCycleTimer(CycleTimer *timer) { cycleTimer_ = timer; }
    /** Saves all settings; must be done when it returns (the restart saves before
     *  it asks for a reboot). */
    void setSettingsSaver(std::function<void()> save) { saveSettings_ = std::move(save); }
    /** Writes the ping log. */
    void setLogWriter(std::function<void()> write) { saveLog_ = std::move(write); }
    void setRestartStep(RestartStep *restart) { restart_ = restart; }
    /** A message for the user from a probe. Called on a worker thread, maybe after
     *  the monitor is gone, so the receiver hands it to the interface thread itself. */
    void setMessageHandler(std::function<void(const QString &)> handler)
    {
        messageHandler_ = std::move(handler);
    }
    /** Random draws in 0..bound-1 for the page shuffle and the forced-online test
     *  address; none: a generator seeded from the clock. */
    void setRandomSource(std::function<int(int bound)> source)
    {
        randomSource_ = std::move(source);
    }

    // --- Life cycle ---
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
    bool stopped() const { return stopped_; }

    // --- The parts ---
    const ConnectionState &connection() const { return connection_; }
    const PingScheduler &pings() const { return pings_; }
    const PingTarget &target() const { return target_; }
    const TargetTest &targetTest() const { return targetTest_; }
    const PublicAddressDiscovery &discovery() const { return discovery_; }
    const RouteTraceSchedule &routeTrace() const { return routeTrace_; }
    const HostInfo &hostInfo() const { return hostInfo_; }
    const ForcedResults &forced() const { return forced_; }
    const GatewayWitness &gatewayWitness() const { return witness_; }

    // --- The cycle's own state ---
    bool inStartUp() const { return inStartUp_; }
    bool paused() const { return paused_; }
    bool pinned() const { return pinned_; }
    bool optionsOpen() const { return optionsOpen_; }
    bool menuOpen() const { return menuOpenedAt_.has_value(); }
    int tickInterval() const { return tickInterval_; }
    uint32_t cycleTime() const { return cycleTime_; }
    QString startStamp() const { return startStamp_; }
    /** Pings and target tests launched and not yet handed back. */
    int probesInFlight() const { return pings_.inFlight() + targetTest_.inFlight(); }

    // --- Commands of the windows ---
    void pause(bool on) { paused_ = on; }
    void setPinned(bool on) { pinned_ = on; }
    /** The main window's menu opened now: the cycle rests while it is open, for a
     *  second at most. */
    void menuOpened() { menuOpenedAt_ = svc_.clock.nowMs(); }
    void menuClosed() { menuOpenedAt_.reset(); }
    void setOptionsOpen(bool open) { optionsOpen_ = open; }
    /** Asks the last known gateway every 2 s whether it still answers (for the
     *  journal); off sends nothing. */
    void setGatewayWitness(bool on) { witness_.setEnabled(on); }
    /** The cycle runs at `ms` when that is faster than the measured period,
     *  otherwise at the measured period. */
    void setFastTickInterval(int ms);
    /** The status line texts of the current language. */
    void setStatusTexts(const QString &online, const QString &offline);
    QString statusText(bool online) const { return online ? onlineText_ : offlineText_; }
    /** Options window's test button with the entered (untrimmed) text. */
    void testTarget(const QString &input);
    /** The test button again: whatever the test showed is dropped. */
    void cancelTargetTest() { targetTest_.cancel(); }
    void setTargetList(const settings::TargetList &list) { target_.setList(list); }
    /** The ping target as the expert display shows it. */
    PingTargetDisplay pingTargetDisplay() { return target_.display(); }

    // Diagnostics window.
    void setDiagnosticsOpen(bool open) { forced_.setDiagnosticsOpen(open); }
    /** Sets the forced results; true when forcing offline has just ended. */
    bool setForcedResults(bool online, bool offline) { return forced_.setForced(online, offline); }
    void setAddressCollection(bool on) { discovery_.setCollectionRun(on); }
    void setPageTest(bool on, const QString &page = QString()) { discovery_.setPageTest(on, page); }
    void setFetchLimits(int timeoutMs, qint64 maxBytes)
    {
        discovery_.setFetchLimits(timeoutMs, maxBytes);
    }
    void setCollectionFolder(const QString &folder) { discovery_.setCollectionFolder(folder); }
    QString cpuClockRate() const;
    bool isAdmin() const;
    /** The options window found the machine's IPv6 address. */
    void noteLocalAddressV6(const QString &address) { hostInfo_.setLocalAddressV6(address); }
    /** Reads the machine's name again. */
    void rereadMachineName()
    {
        if (svc_.hostFacts)
            hostInfo_.setMachineName(svc_.hostFacts->machineName());
    }

    // Services for the windows and the restart.
    void saveSettings();
    void saveLog();
    void requestBeep() { emit notifier_.beepRequested(); }
    void setTimerInterval(int ms);
    void markLogged(int32_t number) { pings_.markLogged(number); }
    /** The restart's countdown starts the offline time again. */
    void restartOfflineClock() { connection_.restartOfflineClock(svc_.clock.now()); }

    // --- What the store keeps ---
    settings::PersistedState persistedState() const;
    /** Takes what the store loaded: the target list and current target. */
    void applyPersisted(const settings::PersistedState &state);
    void setStartStamp(const QString &stamp) { startStamp_ = stamp; }

    // --- Probes, started by the cycle (and the diagnostics window) ---
    void startPing();
    void startTargetTest();
    void startRouteTrace();
    void startPublicAddressDiscovery();
    void takePublicAddress() { discovery_.takeResult(); }
    void startHostQueries();
    void startGatewayEcho();
    /** Echo primitives for a worker, with the message handler. */
    probes::Icmp makeIcmp() const;

    // --- Hand-backs ---
    /** `targetCurrent`: the ping was launched for the target still in use; a ping
     *  launched before the target changed hands back its result but leaves the
     *  target alone. */
    void onPingFinished(PingResult result, bool targetCurrent = true);
    void onTargetTestFinished(const TargetTestResult &result);
    /** Runs on the trace's worker. `changeCount`: the target's change count when
     *  the trace started; a target the user chose since then stays. */
    void onRouteTraceFinished(const std::optional<RouteHop> &hop, uint32_t changeCount);
    void onPublicAddressFinished(const DiscoveryResult &result);
    void onHostQueriesFinished(const HostQueryResult &result);
    void onGatewayEchoFinished(const GatewayEcho &echo);
    /** Stop path: from now on route traces still running hand nothing back.
     *  Waits for a hand-back in progress. */
    void detachRouteTraces();

private:
    /** Judges the cycle's newest result and reacts to the transition. */
    Transition evaluateState();
    /** Tells the journal's listeners what changed since the last cycle. */
    void reportChanges();
    /** Advances the ping target test. */
    void targetTestStep();
    /** A draw from the random source, else from a generator seeded from the clock. */
    int randomNumber(int bound, bool reseed);

    Services svc_;
    settings::Settings settings_;
    MonitorNotifier notifier_;
    CycleTimer *cycleTimer_ = nullptr;
    std::function<void()> saveSettings_;
    std::function<void()> saveLog_;
    RestartStep *restart_ = nullptr;
    std::function<void(const QString &)> messageHandler_;
    std::function<int(int bound)> randomSource_;

    ConnectionState connection_;
    PingScheduler pings_;
    PingTarget target_;
    TargetTest targetTest_;
    PublicAddressDiscovery discovery_;
    RouteTraceSchedule routeTrace_;
    HostInfo hostInfo_;
    ForcedResults forced_;
    GatewayWitness witness_;
    /** The values last reported to the journal's listeners. */
    QString reportedTarget_, reportedPublicAddress_, reportedGateway_;

    int tickInterval_ = 1000;
    int baseTickInterval_ = 1000;
    uint32_t startedAtMs_ = 0;
    QString startStamp_;
    uint32_t cycleTime_ = 0;
    std::optional<uint32_t> menuOpenedAt_;
    bool paused_ = false;
    int startUpCycles_ = 1;
    bool inStartUp_ = true;
    bool pinned_ = false;
    bool optionsOpen_ = false;
    QString onlineText_ = QStringLiteral("currently online");
    QString offlineText_ = QStringLiteral("currently offline");
    bool stopped_ = false;
    std::mt19937 defaultRandom_{0};
    bool randomSeeded_ = false;

    friend struct quovex::testing::StateBuilder;

    /** Detaches the trace anchor when the monitor goes, in case stop() did not. */
    struct AnchorHolder {
        std::shared_ptr<RouteTraceAnchor> anchor;
        ~AnchorHolder();
    };
    // Declared last so that it is destroyed first.
    AnchorHolder routeTraceAnchor_{std::make_shared<RouteTraceAnchor>(this)};
};

} // namespace quovex::core
