#pragma once

#include "platform/network_info.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace quovex::platform {

/** NetworkInfo from the kernel's IPv4 routing table (/proc/net/route), a
 *  netlink dump of the routes of both families, and the interface list. Each
 *  reading is kept until the kernel reports a change of links, addresses or
 *  routes (a netlink socket listening for them), so that asking every few
 *  seconds costs little while nothing changes. Without that socket every call
 *  reads afresh. Any thread. */
class LinuxNetworkInfo : public NetworkInfo {
public:
    LinuxNetworkInfo();
    ~LinuxNetworkInfo() override;
    LinuxNetworkInfo(const LinuxNetworkInfo &) = delete;
    LinuxNetworkInfo &operator=(const LinuxNetworkInfo &) = delete;

    QStringList gateways() override;
    std::vector<QHostAddress> ipv6Addresses() override;
    std::vector<std::pair<QHostAddress, int>> ipv4Addresses() override;
    std::optional<DefaultRoutes> defaultRoutes() override;
    std::vector<QHostAddress> ipv6Gateways() override;

private:
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

struct Interface {
    QString name;
    int index = 0;
};

/** The gateway list from the text of /proc/net/route and the non-loopback
 *  interfaces: interfaces in index order, each with the gateways of its default
 *  routes by metric (ties in table order), "0.0.0.0" for one without. Routes on
 *  interfaces not in the list come after, in the table's order. */
QStringList gatewaysFromRouteTable(const QByteArray &procNetRoute,
                                   std::vector<Interface> interfaces);

/** The default routes of the main table, as an RTM_GETROUTE dump lists them. */
struct DefaultRouteReading {
    NetworkInfo::DefaultRoutes routes;
    /** The next hops of the IPv6 default routes by metric (ties in the dump's
     *  order, a multipath route's hops in their order), each once; link-local
     *  ones carry their interface's name as zone. */
    std::vector<QHostAddress> ipv6Gateways;
};

/** Reads the netlink messages of a route dump (several datagrams may be
 *  concatenated). A default route counts when it is a unicast route to
 *  0.0.0.0/0 or ::/0 in the main table, for every source, with a next hop
 *  that is neither dead nor without carrier on one of `interfaces` (those other
 *  than loopback). Messages that are no route, or are cut short, and
 *  attributes that do not fit are skipped; the reading ends at the first
 *  header that does not fit. */
DefaultRouteReading defaultRoutesFromDump(const QByteArray &messages,
                                          const std::vector<Interface> &interfaces);

} // namespace quovex::platform
