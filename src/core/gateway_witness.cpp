#include "core/gateway_witness.h"

#include "core/elapsed.h"
#include "core/host_info.h"
#include "core/ping_result.h"
#include "platform/network_info.h"
#include "probes/icmp.h"

#include <algorithm>

namespace quovex::core {

namespace {

/** A gateway entry of the routing table; interfaces without a default route
 *  stand there as "0.0.0.0". */
bool isRealGateway(const QString &text)
{
    return probes::isDottedIpv4(text) && text != QLatin1String("0.0.0.0");
}

} // namespace

GatewayEcho echoGateway(const probes::Icmp &icmp, platform::NetworkInfo *network,
                        const QString &gateway, qint64 sentAtMs)
{
    GatewayEcho echo;
    echo.sentAtMs = sentAtMs;
    echo.gateway = gateway;
    const QStringList routes = network ? network->gateways() : QStringList();
    if (gateway.isEmpty()) {
        echo.routePresent = std::any_of(routes.begin(), routes.end(), [](const QString &g) {
            return isRealGateway(g.trimmed());
        });
        return echo;
    }
    echo.routePresent = std::any_of(routes.begin(), routes.end(), [&gateway](const QString &g) {
        return g.trimmed() == gateway;
    });
    if (!echo.routePresent)
        return echo;
    int status = kNotSent;
    echo.answered = icmp.ping(gateway, status) >= 0;
    // Without an echo socket nothing went out: that says nothing about the gateway.
    echo.sent = echo.answered || status != kNotSent;
    return echo;
}

void GatewayWitness::noteGateway(const QString &address)
{
    if (address != HostInfo::kDefaultGatewayAddress && isRealGateway(address))
        gateway_ = address;
}

bool GatewayWitness::due(uint32_t nowMs) const
{
    const int interval = targetAnswering_ && gatewayAnswered_ ? calmIntervalMs_ : intervalMs_;
    return enabled_ && !inFlight_
           && (!everStarted_ || elapsedMoreThan(nowMs, lastStartedAt_, interval - 1));
}

void GatewayWitness::started(uint32_t nowMs)
{
    inFlight_ = true;
    everStarted_ = true;
    lastStartedAt_ = nowMs;
}

} // namespace quovex::core
