#include "probes/route_trace.h"

#include "diagnostics/trace.h"

namespace quovex::probes {

std::optional<RouteTraceResult> traceRoute(const Icmp &icmp, const QString &destination)
{
    constexpr int kMaxTtl = 255;
    trace(QStringLiteral("Tracert:tracertt_ip") + destination, diagnostics::Channel::RouteTrace);
    const QString resolved = icmp.addressByName(destination);
    if (resolved.isEmpty() || resolved == QLatin1String("0")) {
        trace(QStringLiteral("TTraceThread.Execute"), diagnostics::Channel::None);
        return std::nullopt;
    }
    const std::unique_ptr<platform::EchoHandle> handle = icmp.echo().open();
    if (!handle) {
        trace(QStringLiteral("TTraceThread.Execute:INVALID_HANDLE_VALUE"),
              diagnostics::Channel::None);
        return std::nullopt;
    }

    int ttl = -1;
    QString firstOctet;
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
        const int64_t answer = icmp.traceEcho(*handle, destination, ttl);
        if (answer != -1) {
            hop = formatIpv4(uint32_t(answer));
            if (firstOctet.isEmpty())
                firstOctet = hop.section(u'.', 0, 0);
            name = icmp.nameByAddress(hop);
            int status = -500;
            rtt = icmp.ping(hop, status);
            trace(QStringLiteral("Tracert:Hop %1 %2 %3 ms TTL %4").arg(hop, name).arg(rtt).arg(ttl),
                  diagnostics::Channel::RouteTrace);
        }
        const bool beyondLan = hop.section(u'.', 0, 0) != firstOctet;
        if (hop == destination && reached)
            aborted = true;
        if (hop == destination) {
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
