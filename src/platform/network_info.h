#pragma once

#include <QHostAddress>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace quovex::platform {

/** The machine's routing table and interface addresses. Any thread. */
class NetworkInfo {
public:
    virtual ~NetworkInfo() = default;
    /** IPv4 default gateways as dotted texts: interfaces in index order, each
     *  with its default routes by metric; an interface without one contributes
     *  "0.0.0.0". Loopback is left out. Empty when the table cannot be read. */
    virtual QStringList gateways() = 0;
    /** Every IPv6 address assigned to an interface, in the system's order. */
    virtual std::vector<QHostAddress> ipv6Addresses() = 0;
    /** IPv4 addresses of the interfaces other than loopback, each with its
     *  prefix length, in the system's order. */
    virtual std::vector<std::pair<QHostAddress, int>> ipv4Addresses() { return {}; }

    /** Which families have a default route: one to 0.0.0.0/0 or ::/0 that is
     *  up, leads somewhere other than loopback and is no reject route. */
    struct DefaultRoutes {
        bool ipv4 = false;
        bool ipv6 = false;
    };
    /** nullopt when the tables cannot be read. */
    virtual std::optional<DefaultRoutes> defaultRoutes() { return std::nullopt; }
    /** The IPv6 default routers, by metric: link-local addresses with their
     *  interface's name as zone (fe80::1%eth0). Empty when there is none or the
     *  table cannot be read. */
    virtual std::vector<QHostAddress> ipv6Gateways() { return {}; }
};

} // namespace quovex::platform
