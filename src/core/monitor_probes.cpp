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
constexpr auto kAllCallsChannel = diagnostics::Channel::AllCalls;

struct TextPair {
    QString first, second;
};

/** The diagnostics window's forced results replace the real ones. */
void applyForcedResult(const Monitor &m, TextPair &values, const TextPair &online,
                       const TextPair &offline)
{
    switch (m.forcedResult()) {
    case ForcedResult::Online:
        values = online;
        break;
    case ForcedResult::Offline:
        values = offline;
        break;
    case ForcedResult::None:
        break;
    }
}
} // namespace

ForcedResult Monitor::forcedResult() const
{
    if (!diagnosticsOpen)
        return ForcedResult::None;
    if (forceOffline)
        return ForcedResult::Offline;
    return forceOnline ? ForcedResult::Online : ForcedResult::None;
}

int Monitor::randomNumber(int bound, bool reseed)
{
    if (bound <= 0)
        return 0;
    if (randomSource)
        return randomSource(bound);
    if (reseed || !randomSeeded_) {
        defaultRandom_.seed(svc.clock.nowMs());
        randomSeeded_ = true;
    }
    return std::uniform_int_distribution<int>(0, bound - 1)(defaultRandom_);
}

void Monitor::fillAddressPages()
{
    addressPages = probes::defaultAddressPages();
    probes::shuffleAddressPages(addressPages,
                                [this](int bound) { return randomNumber(bound, false); });
}

// --- Public address ---

probes::PublicAddressJob Monitor::publicAddressJob() const
{
    probes::PublicAddressJob job;
    job.addressPages = addressPages;
    job.pageIndex = pageIndex;
    job.collectionRun = collectionRun;
    job.pageTestMode = pageTestMode;
    job.testPage = testPage;
    job.fetchOptions.timeoutMs = pageTimeoutMs;
    job.fetchOptions.maxBytes = pageMaxBytes;
    if (collectionRun)
        job.collectionFolder
            = collectionFolder.isEmpty() ? probes::defaultCollectionFolder() : collectionFolder;
    return job;
}

void Monitor::startPublicAddressDiscovery()
{
    const probes::PublicAddressJob job = publicAddressJob();
    // The forced-online test answers a made-up address without fetching a page.
    const bool forced = diagnosticsOpen && forceOnline;
    const int testOctet = forced ? randomNumber(254, true) : 0;
    platform::HttpClient *http = svc.http;

    svc.workers.start([this, job, forced, testOctet, http]() -> platform::Workers::HandBack {
        trace(QStringLiteral("Thread_Wanip.Terminate;"), diagnostics::Channel::PublicAddress);
        QString result;
        bool collectionWritten = false;
        if (forced) {
            result = QStringLiteral("222.123.123.") + QString::number(testOctet);
        } else {
            try {
                const probes::PublicAddressAnswer answer = probes::discoverPublicAddress(job, http);
                result = answer.result;
                collectionWritten = answer.collectionWritten;
            } catch (...) {
                trace(QStringLiteral("+++++TWanIPThread.Execute exception"),
                      diagnostics::Channel::None);
                result.clear();
            }
        }
        return [this, result, collectionWritten] {
            if (collectionWritten) {
                collectionRun = false;
                if (diagnosticsOpen && hooks.addressCollectionEnded)
                    hooks.addressCollectionEnded();
            }
            onPublicAddressFinished(result);
        };
    });
}

void Monitor::onPublicAddressFinished(const QString &result)
{
    trace(QStringLiteral("procedure TQuovexWan_main.BinFertigWanip(") + result
              + QStringLiteral(");"),
          diagnostics::Channel::PublicAddress);
    publicAddressCell.lock()->result = result;
    discoveryRunning = false;
    notePublicAddressResult(result);
}

void Monitor::notePublicAddressResult(const QString &result)
{
    if (!result.isEmpty() && result != QLatin1String("00")) {
        failedDiscoveries = 0;
        pageIndex = 0;
        return;
    }
    // A dead page, an error page or one that no longer shows the address: the
    // next discovery asks the next page, and retries in a row wait longer.
    if (!addressPages.isEmpty())
        pageIndex = (pageIndex + 1) % int(addressPages.size());
    if (failedDiscoveries < 30)
        ++failedDiscoveries;
    int64_t delay = 0;
    if (failedDiscoveries > 1)
        delay = std::min<int64_t>(int64_t(kPublicAddressRetryStartMs) << (failedDiscoveries - 2),
                                  std::max(discoveryInterval, kPublicAddressRetryStartMs));
    nextDiscoveryAt = svc.clock.nowMs() + uint32_t(delay);
    trace(QStringLiteral(
              "public address: no valid result %1 time(s) in a row, next page %2, wait %3 ms")
              .arg(failedDiscoveries)
              .arg(pageIndex + 1)
              .arg(delay),
          diagnostics::Channel::PublicAddress);
}

void Monitor::takePublicAddress()
{
    const QString previous = publicAddress;
    const QString taken = publicAddressCell.lock()->result;
    constexpr auto channel = diagnostics::Channel::CyclePublicAddress;
    // Runs every cycle: the trace texts are only put together when traced.
    const auto &router = diagnostics::TraceRouter::instance();
    if (router.wants(channel)) {
        const QString prefix
            = QStringLiteral("procedure TQuovexWan_main.routerwanip_aus_cs_holen; (alt:")
              + previous;
        if (taken.isEmpty())
            trace(prefix + QStringLiteral(") = _ - Exception"), channel);
        if (taken == QLatin1String("00"))
            trace(prefix + QStringLiteral(") = 00 - Fehler in der Routine selbst"), channel);
    }
    if (!taken.isEmpty() && taken != QLatin1String("00")) {
        publicAddressValid = true;
        publicAddress = taken;
    } else {
        publicAddressValid = false;
        publicAddress = defaultPublicAddress;
    }
    if (router.wants(kAllCallsChannel))
        trace(QStringLiteral("procedure TQuovexWan_main.routerwanip_aus_cs_holen;(alt,neu)")
                  + previous + u',' + publicAddress,
              kAllCallsChannel);
}

// --- Route trace ---

void Monitor::startRouteTrace()
{
    traceProcedure("Tracert_Thread");
    traceRunning = true;
    const uint32_t changeCount = routeTraceState.lock()->targetChangeCount;
    svc.workers.start([anchor = routeTraceAnchor_.anchor, destination = defaultAddress,
                       icmp = makeIcmp(), changeCount]() -> platform::Workers::HandBack {
        const std::optional<probes::RouteTraceResult> result
            = probes::traceRoute(icmp, destination);
        // The hand-back runs here on the worker, so that a busy interface thread
        // does not hold up the new target; the anchor keeps it off a monitor
        // that is gone.
        std::lock_guard guard(anchor->mutex);
        if (!anchor->monitor)
            return {};
        if (result) {
            anchor->monitor->onRouteTraceFinished(result->address, result->hostName, changeCount);
        } else {
            anchor->monitor->noteRouteTraceFailed();
            anchor->monitor->traceRunning = false;
        }
        return {};
    });
}

void Monitor::onRouteTraceFinished(const QString &ip, const QString &hostName,
                                   uint32_t targetChangeCount)
{
    if (ip.isEmpty() || hostName.isEmpty()) {
        trace(QStringLiteral("Tracert - Exit nach (_res_tracert_ip/res_tracert_ws_):_") + ip + u'/'
                  + hostName,
              diagnostics::Channel::None);
        noteRouteTraceFailed();
        traceRunning = false;
        return;
    }
    TextPair chosen{ip, hostName};
    applyForcedResult(*this, chosen,
                      {QStringLiteral("7.7.7.7"), QStringLiteral("Test-Ping-Server")},
                      {QStringLiteral("0.0.0.0"), QStringLiteral("Ping-Server")});
    {
        auto t = routeTraceState.lock();
        // The trace looks for a nearer default target; a target the user chose
        // while it ran stays.
        if (t->targetChangeCount != targetChangeCount) {
            traceRunning = false;
            return;
        }
        t->pingAddress = chosen.first;
        t->pingHostName = chosen.second;
        t->targetFromRouteTrace = true;
        t->failedTraces = 0;
    }
    traceRunning = false;
}

bool Monitor::routeTraceDue()
{
    auto t = routeTraceState.lock();
    if (t->targetFromRouteTrace)
        return false;
    return t->failedTraces == 0 || int32_t(cycleTime - t->nextTraceAt) >= 0;
}

void Monitor::noteRouteTraceFailed()
{
    const uint32_t now = svc.clock.nowMs();
    auto t = routeTraceState.lock();
    // Routers that never answer "time exceeded" would otherwise be traced forever.
    if (t->failedTraces < 30)
        ++t->failedTraces;
    const int64_t delay = std::min<int64_t>(
        int64_t(kRouteTraceRetryStartMs) << (t->failedTraces - 1), kRouteTraceRetryMaxMs);
    t->nextTraceAt = now + uint32_t(delay);
}

PingTargetDisplay Monitor::pingTargetDisplay()
{
    auto t = routeTraceState.lock();
    PingTargetDisplay a;
    a.isDefault = usingDefault && !t->targetFromRouteTrace;
    if (!a.isDefault) {
        displayedAddress = t->pingAddress;
        a.address = t->pingAddress;
        a.hostName = t->pingHostName;
        a.target = target;
    }
    return a;
}

void Monitor::detachRouteTraces()
{
    std::lock_guard guard(routeTraceAnchor_.anchor->mutex);
    routeTraceAnchor_.anchor->monitor = nullptr;
}

Monitor::AnchorHolder::~AnchorHolder()
{
    std::lock_guard guard(anchor->mutex);
    anchor->monitor = nullptr;
}

// --- Other queries and host facts ---

void Monitor::startHostQueries()
{
    traceProcedure("sonstige_Abfragen");
    lastHostQueryAt = svc.clock.nowMs();
    trace(QStringLiteral("Sonstige Abfragen Thread"), diagnostics::Channel::CycleHostQueries);
    // The first and third cycle after a change of state read the user name again.
    const bool readUserName
        = onlineCount == 1 || onlineCount == 3 || offlineCount == 1 || offlineCount == 3;
    platform::NetworkInfo *network = svc.network;
    platform::HostFacts *facts = svc.hostFacts;
    const QString defaultGateway = defaultGatewayAddress;
    const QString defaultLocal = defaultLocalAddress;

    // Only the next cycle reads the results, so they wait for it.
    svc.workers.startForTick([=, this, icmp = makeIcmp()]() -> platform::Workers::HandBack {
        try {
            QString userName;
            if (readUserName && facts)
                userName = facts->userName();
            const QString gateway = probes::findGatewayAddress(icmp, network);
            QString local = defaultLocal;
            if (gateway != defaultGateway) {
                local = icmp.addressByName(facts ? facts->machineName() : QString());
                if (network)
                    local = probes::localIpv4(local, gateway, network->ipv4Addresses());
            }
            return [this, gateway, local, userName] {
                onHostQueriesFinished(gateway, local, userName);
            };
        } catch (...) {
            trace(QStringLiteral("+++++TsaThread.Execute exception"), diagnostics::Channel::None);
            return {};
        }
    });
}

void Monitor::onHostQueriesFinished(const QString &gateway, const QString &local,
                                    const QString &userName)
{
    if (!userName.isEmpty())
        username = userName;
    TextPair values{gateway, local};
    applyForcedResult(*this, values,
                      {QStringLiteral("700.700.000.700"), QStringLiteral("2.12.196.2")},
                      {defaultGatewayAddress, defaultLocalAddress});
    gatewayAddress = values.first;
    localAddress = values.second;
}

void Monitor::readHostFacts()
{
    programVersion = QStringLiteral("Version: " QUOVEX_VERSION_TEXT);
    if (!svc.hostFacts)
        return;
    machineName = svc.hostFacts->machineName();
    const platform::HostFacts::Version version = svc.hostFacts->systemVersion();
    systemVersionMajor = version.major;
    systemVersionMinor = version.minor;
    distribution = svc.hostFacts->distribution();
    systemLanguage = svc.hostFacts->languageName().left(7);
}

bool Monitor::isAdmin()
{
    return svc.hostFacts && svc.hostFacts->isAdmin();
}

QString Monitor::cpuClockRate()
{
    return QString::number(roundHalfEven(svc.clock.measureClockRate()));
}

} // namespace quovex::core
