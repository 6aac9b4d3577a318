#pragma once

#include "platform/network_info.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace quovex::platform {

/** NetworkInfo from the kernel's IPv4 routing table (/proc/net/route) and the
 *  interface list. Each reading is kept until the kernel reports a change of
 *  links, addresses or IPv4 routes (a netlink socket listening for them), so
 *  that asking every few seconds costs little while nothing changes. Without
 *  that socket every call reads afresh. Any thread. */
class LinuxNetworkInfo : public NetworkInfo {
public:
    LinuxNetworkInfo();
    ~LinuxNetworkInfo() override;
    LinuxNetworkInfo(const LinuxNetworkInfo &) = delete;
    LinuxNetworkInfo &operator=(const LinuxNetworkInfo &) = delete;

    QStringList gateways() override;
    std::vector<QHostAddress> ipv6Addresses() override;
    std::vector<std::pair<QHostAddress, int>> ipv4Addresses() override;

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

} // namespace quovex::platform
