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

/** Traces the route toward `destination` and picks the first router beyond the
 *  local network (first octet differs from the first hop that answered) that
 *  answers a direct echo in more than 3 ms and has a name; once the destination
 *  has answered, a nameless router (or the destination) is accepted too.
 *  Reaching the destination twice, or needing a time-to-live beyond 255, aborts.
 *  nullopt when the trace cannot start (destination unresolvable, no echo
 *  socket): nothing is to be handed back then. Blocks for long; call from a
 *  worker. */
std::optional<RouteTraceResult> traceRoute(const Icmp &icmp, const QString &destination);

} // namespace quovex::probes
