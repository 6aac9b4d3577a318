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

/* Whether the routing table holds a default route through `gateway`: dotted
 * IPv4, an IPv6 router as formatAddress() writes it, or, empty, any gateway
 * of either family. */
bool hasRouteThrough(platform::NetworkInfo *network, const QString &gateway)
{
    if (!network)
        return false;
    if (!probes::ipv6Literal(gateway)) {
        const QStringList routes = network->gateways();
        const bool found = std::any_of(routes.begin(), routes.end(), [&gateway](const QString &g) {
            return gateway.isEmpty() ? isRealGateway(g.trimmed()) : g.trimmed() == gateway;
        });
        if (found || !gateway.isEmpty())
            return found;
    }
    const std::vector<QHostAddress> routers = network->ipv6Gateways();
    // As text, because QHostAddress's == ignores the zone.
    return std::any_of(routers.begin(), routers.end(), [&gateway](const QHostAddress &r) {
        return gateway.isEmpty() || probes::formatAddress(r) == gateway;
    });
}

} // namespace

GatewayEcho echoGateway(const probes::Icmp &icmp, platform::NetworkInfo *network,
                        const QString &gateway, qint64 sentAtMs)
{
    GatewayEcho echo;
    echo.sentAtMs = sentAtMs;
    echo.gateway = gateway;
    echo.routePresent = hasRouteThrough(network, gateway);
    if (gateway.isEmpty() || !echo.routePresent)
        return echo;
    int status = kNotSent;
    echo.answered = icmp.ping(gateway, status) >= 0;
    // Without an echo socket nothing went out: that says nothing about the gateway.
    echo.sent = echo.answered || status != kNotSent;
    return echo;
}

void GatewayWitness::noteGateway(const QString &address)
{
    // Noted every cycle: what is kept already needs no parsing.
    if (address == gateway_ || address == gatewayV6_)
        return;
    if (address != HostInfo::kDefaultGatewayAddress && isRealGateway(address))
        gateway_ = address;
    else if (address != HostInfo::kDefaultGatewayAddressV6 && probes::ipv6Literal(address))
        gatewayV6_ = address;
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
