#include "probes/route_trace.h"

#include "diagnostics/trace.h"

namespace quovex::probes {

QString siteOf(const QString &address)
{
    if (!address.contains(u':'))
        return address.section(u'.', 0, 0);
    const auto v6 = ipv6Literal(address);
    if (!v6)
        return address;
    const Q_IPV6ADDR bytes = v6->toIPv6Address();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes.c), 6).toHex());
}

std::optional<RouteTraceResult> traceRoute(const Icmp &icmp, const QString &destination)
{
    constexpr int kMaxTtl = 255;
    trace(QStringLiteral("Tracert:tracertt_ip") + destination, diagnostics::Channel::RouteTrace);
    const std::vector<QHostAddress> resolved = icmp.resolve(destination);
    if (resolved.empty()) {
        trace(QStringLiteral("TTraceThread.Execute"), diagnostics::Channel::None);
        return std::nullopt;
    }
    // The trace follows the family the destination is reached by.
    const QHostAddress target = resolved.front();
    const QString targetText = formatAddress(target);
    const std::unique_ptr<platform::EchoHandle> handle
        = icmp.echo().open(platform::familyOf(target));
    if (!handle) {
        trace(QStringLiteral("TTraceThread.Execute:INVALID_HANDLE_VALUE"),
              diagnostics::Channel::None);
        return std::nullopt;
    }

    int ttl = -1;
    QString firstSite;
    // Hop, name and echo time keep the last answering hop's values through
    // silent probes, so a silent probe right after the destination counts as
    // reaching it again.
    QString hop;
    QString name;
    int rtt = 0;
    bool reached = false;
    bool aborted = false;
    for (;;) {
        ++ttl;
        if (ttl > kMaxTtl) {
            trace(QStringLiteral("Tracert: TTL > 255, Abbruch"), diagnostics::Channel::RouteTrace);
            aborted = true;
            break;
        }
        const std::optional<QHostAddress> answer = icmp.traceEcho(*handle, target, ttl);
        if (answer) {
            hop = formatAddress(*answer);
            if (firstSite.isEmpty())
                firstSite = siteOf(hop);
            name = icmp.nameByAddress(hop);
            int status = -500;
            rtt = icmp.ping(hop, status);
            trace(QStringLiteral("Tracert:Hop %1 %2 %3 ms TTL %4").arg(hop, name).arg(rtt).arg(ttl),
                  diagnostics::Channel::RouteTrace);
        }
        const bool beyondLan = siteOf(hop) != firstSite;
        if (hop == targetText && reached)
            aborted = true;
        if (hop == targetText) {
            reached = true;
            ttl = 1;
        }
        const bool found = rtt > 3 && beyondLan && (!name.isEmpty() || reached);
        if (aborted || found)
            break;
    }
    if (aborted)
        return RouteTraceResult{};
    return RouteTraceResult{hop, reached ? QString::fromLatin1(kIxpName) : name};
}

} // namespace quovex::probes
