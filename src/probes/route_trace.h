#pragma once

#include "probes/icmp.h"

#include <QString>
#include <optional>

namespace quovex::probes {

/** Name given to a chosen router that has no name of its own, or to the
 *  destination itself. */
inline constexpr auto kIxpName = "Internet Exchange Point (IPX/NAP)";

/** What a finished trace hands back; both empty after an abort. */
struct RouteTraceResult {
    QString address;
    QString hostName;
};

/** The part of an address text that tells whose network it is in: the first
 *  octet of IPv4 (private ranges against the provider's), the first 48 bits of
 *  IPv6 (a site's prefix; a provider numbers its routers and its customers'
 *  sites out of the same /16, so fewer bits would call every router local). */
QString siteOf(const QString &address);

/** Traces the route toward `destination` (over the family it resolves to
 *  first) and picks the first router beyond the local network (its site
 *  differs from the first hop's that answered) that
 *  answers a direct echo in more than 3 ms and has a name; once the destination
 *  has answered, a nameless router (or the destination) is accepted too.
 *  Reaching the destination twice, or needing a time-to-live beyond 255, aborts.
 *  nullopt when the trace cannot start (destination unresolvable, no echo
 *  socket): nothing is to be handed back then. Blocks for long; call from a
 *  worker. */
std::optional<RouteTraceResult> traceRoute(const Icmp &icmp, const QString &destination);

} // namespace quovex::probes
