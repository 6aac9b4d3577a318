#include "core/monitor.h"

#include "core/rounding.h"
#include "diagnostics/trace.h"
#include "probes/icmp.h"
#include "probes/local_addresses.h"
#include "probes/public_address.h"
#include "probes/route_trace.h"

// Launchers, workers and hand-backs of the route trace, the public address and
// the host queries.
namespace quovex::core {

int Monitor::randomNumber(int bound, bool reseed)
{
    if (bound <= 0)
        return 0;
    if (randomSource_)
        return randomSource_(bound);
    if (reseed || !randomSeeded_) {
        defaultRandom_.seed(svc_.clock.nowMs());
        randomSeeded_ = true;
    }
    return std::uniform_int_distribution<int>(0, bound - 1)(defaultRandom_);
}

// --- Public address ---

void Monitor::startPublicAddressDiscovery()
{
    const probes::PublicAddressJob job = discovery_.job();
    // The forced-online test answers a made-up address without fetching a page.
    const bool forced = forced_.onlineSwitchOn();
    const int testOctet = forced ? randomNumber(254, true) : 0;
    platform::HttpClient *http = svc_.http;
    platform::NetworkInfo *network = svc_.network;

    svc_.workers.start([this, job, forced, testOctet, http,
                        network]() -> platform::Workers::HandBack {
        trace(QStringLiteral("Thread_Wanip.Terminate;"), diagnostics::Channel::PublicAddress);
        DiscoveryResult result;
        if (forced) {
            result = DiscoveryResult::fromText(QStringLiteral("222.123.123.")
                                               + QString::number(testOctet));
        } else {
            try {
                const probes::PublicAddressAnswer answer = probes::discoverPublicAddress(job, http);
                result = DiscoveryResult::fromText(answer.result, answer.collectionWritten);
            } catch (...) {
                trace(QStringLiteral("+++++TWanIPThread.Execute exception"),
                      diagnostics::Channel::None);
                result = DiscoveryResult{};
            }
            const auto routes = network ? network->defaultRoutes() : std::nullopt;
            if (routes && routes->ipv6) {
                const probes::PublicAddressV6Answer v6 = probes::discoverPublicAddressV6(job, http);
                result.addressV6 = v6.address;
                result.pageIndexV6 = v6.pageIndex;
            }
        }
        return [this, result] { onPublicAddressFinished(result); };
    });
}

void Monitor::onPublicAddressFinished(const DiscoveryResult &result)
{
    if (result.collectionWritten) {
        discovery_.setCollectionRun(false);
        if (forced_.diagnosticsOpen())
            emit notifier_.addressCollectionEnded();
    }
    discovery_.finished(result, svc_.clock.nowMs());
}

// --- Route trace ---

void Monitor::startRouteTrace()
{
    traceProcedure("Tracert_Thread");
    routeTrace_.started();
    const uint32_t changeCount = target_.changeCount();
    svc_.workers.start([anchor = routeTraceAnchor_.anchor, destination = target_.defaultAddress(),
                        icmp = makeIcmp(), changeCount]() -> platform::Workers::HandBack {
        const std::optional<probes::RouteTraceResult> result
            = probes::traceRoute(icmp, destination);
        // The hand-back runs here on the worker, so that a busy interface thread
        // does not hold up the new target; the anchor keeps it off a monitor
        // that is gone.
        std::lock_guard guard(anchor->mutex);
        if (!anchor->monitor)
            return {};
        std::optional<RouteHop> hop;
        if (result)
            hop = RouteHop{result->address, result->hostName};
        anchor->monitor->onRouteTraceFinished(hop, changeCount);
        return {};
    });
}

void Monitor::onRouteTraceFinished(const std::optional<RouteHop> &hop, uint32_t changeCount)
{
    if (!hop || hop->address.isEmpty() || hop->hostName.isEmpty()) {
        if (hop)
            trace(QStringLiteral("Tracert - Exit nach (_res_tracert_ip/res_tracert_ws_):_")
                      + hop->address + u'/' + hop->hostName,
                  diagnostics::Channel::None);
        routeTrace_.failed(svc_.clock.nowMs());
        routeTrace_.finished();
        return;
    }
    RouteHop chosen = *hop;
    switch (forced_.current()) {
    case ForcedResult::Online:
        chosen = {QStringLiteral("7.7.7.7"), QStringLiteral("Test-Ping-Server")};
        break;
    case ForcedResult::Offline:
        chosen = {QStringLiteral("0.0.0.0"), QStringLiteral("Ping-Server")};
        break;
    case ForcedResult::None:
        break;
    }
    if (target_.chooseTracedHop(chosen, changeCount))
        routeTrace_.succeeded();
    routeTrace_.finished();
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

// --- Host queries ---

void Monitor::startHostQueries()
{
    traceProcedure("sonstige_Abfragen");
    hostInfo_.markStarted(svc_.clock.nowMs());
    trace(QStringLiteral("Sonstige Abfragen Thread"), diagnostics::Channel::CycleHostQueries);
    // The first and third cycle after a change of state read the user name again.
    const int online = connection_.onlineCount(), offline = connection_.offlineCount();
    const bool readUserName = online == 1 || online == 3 || offline == 1 || offline == 3;
    platform::NetworkInfo *network = svc_.network;
    platform::HostFacts *facts = svc_.hostFacts;

    // Only the next cycle reads the results, so they wait for it.
    svc_.workers.startForTick([=, this, icmp = makeIcmp()]() -> platform::Workers::HandBack {
        try {
            HostQueryResult result;
            if (readUserName && facts)
                result.userName = facts->userName();
            if (network)
                result.defaultRoutes = network->defaultRoutes();
            result.gateway = probes::findGatewayAddress(icmp, network);
            result.gatewayV6 = probes::findGatewayAddressV6(icmp, network);
            result.localAddress = HostInfo::kDefaultLocalAddress;
            if (result.gateway != HostInfo::kDefaultGatewayAddress) {
                result.localAddress = icmp.addressByName(facts ? facts->machineName() : QString());
                if (network)
                    result.localAddress = probes::localIpv4(result.localAddress, result.gateway,
                                                            network->ipv4Addresses());
            }
            return [this, result] { onHostQueriesFinished(result); };
        } catch (...) {
            trace(QStringLiteral("+++++TsaThread.Execute exception"), diagnostics::Channel::None);
            return {};
        }
    });
}

void Monitor::onHostQueriesFinished(const HostQueryResult &result)
{
    hostInfo_.apply(result, forced_.current());
    if (target_.setDefaultAddress(defaultTargetFor(result.defaultRoutes)))
        trace(QStringLiteral("Default ping target: ") + target_.defaultAddress(),
              diagnostics::Channel::CycleTargetChange);
}

// --- Gateway witness ---

void Monitor::startGatewayEcho()
{
    witness_.started(cycleTime_);
    const qint64 sentAtMs = svc_.clock.now().toMSecsSinceEpoch();
    svc_.workers.startForTick([this, icmp = makeIcmp(), network = svc_.network,
                               gateway = witness_.gateway(),
                               sentAtMs]() -> platform::Workers::HandBack {
        try {
            const GatewayEcho echo = echoGateway(icmp, network, gateway, sentAtMs);
            return [this, echo] { onGatewayEchoFinished(echo); };
        } catch (...) {
            trace(QStringLiteral("+++++gateway echo exception"), diagnostics::Channel::None);
            return [this] { witness_.finished(false); };
        }
    });
}

void Monitor::onGatewayEchoFinished(const GatewayEcho &echo)
{
    witness_.finished(echo.answered);
    emit notifier_.gatewayEchoed(echo);
}

bool Monitor::isAdmin() const
{
    return svc_.hostFacts && svc_.hostFacts->isAdmin();
}

QString Monitor::cpuClockRate() const
{
    return QString::number(roundHalfEven(svc_.clock.measureClockRate()));
}

} // namespace quovex::core
