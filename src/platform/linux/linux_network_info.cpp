#include "platform/linux/linux_network_info.h"

#include <QFile>
#include <QNetworkInterface>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quovex::platform {

namespace {

// Bits of the table's hexadecimal flags column; a default route must have both, as in 0003.
constexpr unsigned kRtfUp = 0x1;
constexpr unsigned kRtfGateway = 0x2;

struct DefaultRoute {
    QString interfaceName;
    QString gateway;
    unsigned metric = 0;
};

// The table prints each address as the hexadecimal value of its four bytes in
// memory (network order) read as a native integer.
QString dotted(uint32_t raw)
{
    // Copying the bytes back out of the integer works for either byte order. On a little-endian
    // machine 0101A8C0 lies in memory as C0 A8 01 01, which gives 192.168.1.1.
    unsigned char b[4];
    std::memcpy(b, &raw, 4);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

std::vector<DefaultRoute> defaultRoutes(const QByteArray &text)
{
    std::vector<DefaultRoute> routes;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        // The mask in column 7 is the last one needed; shorter lines, such as the empty one after
        // the final line break, are passed over.
        if (f.size() < 8)
            continue;
        bool ok[5] = {};
        const uint32_t destination = f[1].toUInt(&ok[0], 16);
        const uint32_t gateway = f[2].toUInt(&ok[1], 16);
        const unsigned flags = f[3].toUInt(&ok[2], 16);
        const unsigned metric = f[6].toUInt(&ok[3]);
        const uint32_t mask = f[7].toUInt(&ok[4], 16);
        if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
            continue;
        // Destination and mask of zero match every address, which makes the route a default route.
        if (destination == 0 && mask == 0 && (flags & kRtfUp) && (flags & kRtfGateway))
            routes.push_back({QString::fromLatin1(f[0]), dotted(gateway), metric});
    }
    // Stable, so that routes of equal metric keep their table order.
    std::stable_sort(
        routes.begin(), routes.end(),
        [](const DefaultRoute &a, const DefaultRoute &b) { return a.metric < b.metric; });
    return routes;
}

} // namespace

QStringList gatewaysFromRouteTable(const QByteArray &procNetRoute,
                                   std::vector<Interface> interfaces)
{
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const Interface &a, const Interface &b) { return a.index < b.index; });
    std::vector<DefaultRoute> routes = defaultRoutes(procNetRoute);
    QStringList result;
    for (const Interface &s : interfaces) {
        bool found = false;
        for (const DefaultRoute &r : routes) {
            if (r.interfaceName == s.name) {
                result << r.gateway;
                found = true;
            }
        }
        if (!found)
            result << QStringLiteral("0.0.0.0");
    }
    // The rest follows in the order of `routes`, which is by metric and then by table position.
    for (const DefaultRoute &r : routes) {
        const bool known
            = std::any_of(interfaces.begin(), interfaces.end(),
                          [&r](const Interface &s) { return s.name == r.interfaceName; });
        if (!known)
            result << r.gateway;
    }
    return result;
}

namespace {

/* Calls visit(header, payload) for each message that fits into `bytes`; stops
 * at the first header that does not. */
template <typename Visit>
void forEachMessage(QByteArrayView bytes, Visit visit)
{
    qsizetype offset = 0;
    while (bytes.size() - offset >= qsizetype(sizeof(nlmsghdr))) {
        nlmsghdr header;
        std::memcpy(&header, bytes.data() + offset, sizeof header);
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > size_t(bytes.size() - offset))
            return;
        visit(header, bytes.sliced(offset + NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN));
        offset += qsizetype(NLMSG_ALIGN(header.nlmsg_len));
    }
}

/* Calls visit(type, payload) for each attribute that fits into `bytes`. */
template <typename Visit>
void forEachAttribute(QByteArrayView bytes, Visit visit)
{
    while (bytes.size() >= qsizetype(sizeof(rtattr))) {
        rtattr attribute;
        std::memcpy(&attribute, bytes.data(), sizeof attribute);
        if (attribute.rta_len < sizeof attribute || attribute.rta_len > bytes.size())
            return;
        visit(attribute.rta_type & NLA_TYPE_MASK,
              bytes.sliced(RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0)));
        bytes = bytes.sliced(std::min<qsizetype>(RTA_ALIGN(attribute.rta_len), bytes.size()));
    }
}

std::optional<uint32_t> u32(QByteArrayView payload)
{
    if (payload.size() < 4)
        return std::nullopt;
    uint32_t value;
    std::memcpy(&value, payload.data(), 4);
    return value;
}

struct NextHop {
    int interfaceIndex = 0;
    unsigned flags = 0; ///< RTNH_F_*
    QHostAddress gateway; ///< null for a route through the device alone
};

QHostAddress ipv6Gateway(QByteArrayView payload)
{
    if (payload.size() != 16)
        return {};
    const QHostAddress address(reinterpret_cast<const quint8 *>(payload.data()));
    return address == QHostAddress(QHostAddress::AnyIPv6) ? QHostAddress() : address;
}

std::vector<NextHop> multipathHops(QByteArrayView bytes, int family)
{
    std::vector<NextHop> hops;
    while (bytes.size() >= qsizetype(sizeof(rtnexthop))) {
        rtnexthop hop;
        std::memcpy(&hop, bytes.data(), sizeof hop);
        if (hop.rtnh_len < sizeof hop || hop.rtnh_len > bytes.size())
            break;
        NextHop next{hop.rtnh_ifindex, hop.rtnh_flags, {}};
        forEachAttribute(bytes.sliced(RTNH_LENGTH(0), hop.rtnh_len - RTNH_LENGTH(0)),
                         [&](int type, QByteArrayView payload) {
                             if (type == RTA_GATEWAY && family == AF_INET6)
                                 next.gateway = ipv6Gateway(payload);
                         });
        hops.push_back(next);
        bytes = bytes.sliced(std::min<qsizetype>(RTNH_ALIGN(hop.rtnh_len), bytes.size()));
    }
    return hops;
}

struct RouterEntry {
    uint32_t metric;
    QHostAddress address;
};

} // namespace

DefaultRouteReading defaultRoutesFromDump(const QByteArray &messages,
                                          const std::vector<Interface> &interfaces)
{
    DefaultRouteReading reading;
    std::vector<RouterEntry> routers;
    forEachMessage(messages, [&](const nlmsghdr &header, QByteArrayView payload) {
        if (header.nlmsg_type != RTM_NEWROUTE || payload.size() < qsizetype(sizeof(rtmsg)))
            return;
        rtmsg route;
        std::memcpy(&route, payload.data(), sizeof route);
        const int family = route.rtm_family;
        // A route "from" a prefix serves only the addresses in it; cloned
        // entries are cached lookups, not routes. The header names a table
        // beyond 255 as RT_TABLE_COMPAT, so it tells the main table by itself.
        if ((family != AF_INET && family != AF_INET6) || route.rtm_dst_len != 0
            || route.rtm_src_len != 0 || route.rtm_type != RTN_UNICAST
            || (route.rtm_flags & RTM_F_CLONED) || route.rtm_table != RT_TABLE_MAIN)
            return;
        uint32_t metric = 0;
        NextHop single{0, route.rtm_flags, {}};
        std::optional<std::vector<NextHop>> multipath;
        forEachAttribute(payload.sliced(NLMSG_ALIGN(sizeof(rtmsg))),
                         [&](int type, QByteArrayView value) {
                             switch (type) {
                             case RTA_PRIORITY:
                                 metric = u32(value).value_or(metric);
                                 break;
                             case RTA_OIF:
                                 single.interfaceIndex = int(u32(value).value_or(0));
                                 break;
                             case RTA_GATEWAY:
                                 if (family == AF_INET6)
                                     single.gateway = ipv6Gateway(value);
                                 break;
                             case RTA_MULTIPATH:
                                 multipath = multipathHops(value, family);
                                 break;
                             default:
                                 break;
                             }
                         });
        const std::vector<NextHop> hops = multipath ? *multipath : std::vector<NextHop>{single};
        for (const NextHop &hop : hops) {
            if (hop.flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN))
                continue;
            const auto on
                = std::find_if(interfaces.begin(), interfaces.end(), [&hop](const Interface &i) {
                      return i.index == hop.interfaceIndex;
                  });
            if (on == interfaces.end())
                continue;
            (family == AF_INET ? reading.routes.ipv4 : reading.routes.ipv6) = true;
            if (hop.gateway.isNull())
                continue;
            QHostAddress router = hop.gateway;
            if (router.isLinkLocal())
                router.setScopeId(on->name);
            routers.push_back({metric, router});
        }
    });
    std::stable_sort(
        routers.begin(), routers.end(),
        [](const RouterEntry &a, const RouterEntry &b) { return a.metric < b.metric; });
    for (const RouterEntry &r : routers) {
        // QHostAddress's == ignores the zone: fe80::1 may be a router on each link.
        const bool listed = std::any_of(
            reading.ipv6Gateways.begin(), reading.ipv6Gateways.end(), [&r](const QHostAddress &a) {
                return a == r.address && a.scopeId() == r.address.scopeId();
            });
        if (!listed)
            reading.ipv6Gateways.push_back(r.address);
    }
    return reading;
}

namespace {

std::vector<Interface> interfacesButLoopback()
{
    std::vector<Interface> interfaces;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            interfaces.push_back({i.name(), i.index()});
    return interfaces;
}

/* nullopt when the table cannot be read. */
std::optional<QStringList> readGateways()
{
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray table = file.readAll();
    return gatewaysFromRouteTable(table, interfacesButLoopback());
}

/* The messages of one dump of the routes of every family, in the order the
 * kernel sent them; nullopt when it cannot be asked or answers with an error.
 * A dump rather than /proc/net/ipv6_route: that file folds unreachable,
 * prohibit, blackhole and throw routes into one flag, lists the kernel's hidden
 * null route as ::/0 on lo, shows a multipath route as unrelated lines and
 * does not mark a hop without carrier; the dump says each plainly, for IPv4
 * too.
 * A dump that a change interrupts is taken as it is: the change also reaches
 * the cache's subscription, so the next call reads again. */
std::optional<QByteArray> dumpRoutes()
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return std::nullopt;
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    // The kernel answers at once; the limit only guards against a lost answer.
    const timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    struct {
        nlmsghdr header;
        rtmsg route;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr *>(&kernel),
                 sizeof kernel)
        != ssize_t(sizeof request))
        return std::nullopt;

    QByteArray messages;
    for (;;) {
        // With MSG_TRUNC the peek tells the datagram's whole length.
        const ssize_t length = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return std::nullopt;
        QByteArray datagram(length, Qt::Uninitialized);
        const ssize_t n = ::recv(fd, datagram.data(), size_t(length), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        datagram.truncate(n);
        bool done = false;
        bool failed = false;
        forEachMessage(datagram, [&](const nlmsghdr &header, QByteArrayView) {
            done = done || header.nlmsg_type == NLMSG_DONE;
            failed = failed || header.nlmsg_type == NLMSG_ERROR;
        });
        if (failed)
            return std::nullopt;
        messages += datagram;
        if (done)
            return messages;
    }
}

std::optional<DefaultRouteReading> readDefaultRoutes()
{
    const std::optional<QByteArray> dump = dumpRoutes();
    if (!dump)
        return std::nullopt;
    return defaultRoutesFromDump(*dump, interfacesButLoopback());
}

// Loopback interfaces are included here, unlike in readIpv4().
std::vector<QHostAddress> readIpv6()
{
    std::vector<QHostAddress> addresses;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv6Protocol)
                addresses.push_back(e.ip());
    return addresses;
}

// The number beside each address is its prefix length.
std::vector<std::pair<QHostAddress, int>> readIpv4()
{
    std::vector<std::pair<QHostAddress, int>> addresses;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (i.flags() & QNetworkInterface::IsLoopBack)
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.emplace_back(e.ip(), e.prefixLength());
    }
    return addresses;
}

} // namespace

struct LinuxNetworkInfo::Cache {
    std::mutex mutex;
    int fd = -1; ///< subscribed to changes; -1: nothing is kept
    std::optional<QStringList> gateways;
    std::optional<std::vector<QHostAddress>> ipv6;
    std::optional<std::vector<std::pair<QHostAddress, int>>> ipv4;
    std::optional<DefaultRouteReading> routes;

    /** Forgets the readings when the kernel has reported a change since the
     *  last call (or lost reports because too many came). Call locked. */
    void checkForChanges()
    {
        bool changed = fd < 0;
        char block[8192];
        while (fd >= 0) {
            // Only whether something came matters; a longer report is cut off.
            const ssize_t n = ::recv(fd, block, sizeof block, MSG_DONTWAIT);
            if (n >= 0 || errno == ENOBUFS) {
                changed = true;
            } else if (errno != EINTR) {
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    changed = true;
                break;
            }
        }
        if (changed) {
            gateways.reset();
            ipv6.reset();
            ipv4.reset();
            routes.reset();
        }
    }

    /** The kept reading of `value`, read by `read` when there is none. A
     *  reading that failed (nullopt) is not kept. */
    template <typename T, typename Reader>
    std::optional<T> find(std::optional<T> &value, Reader read)
    {
        std::lock_guard lock(mutex);
        checkForChanges();
        if (!value)
            value = read();
        return value;
    }
    /** Like find(); a failed reading gives an empty result. */
    template <typename T, typename Reader>
    T get(std::optional<T> &value, Reader read)
    {
        return find(value, read).value_or(T{});
    }
};

LinuxNetworkInfo::LinuxNetworkInfo() : cache_(std::make_unique<Cache>())
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return;
    sockaddr_nl groups{};
    groups.nl_family = AF_NETLINK;
    groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE
                       | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&groups), sizeof groups) != 0) {
        ::close(fd);
        return;
    }
    cache_->fd = fd;
}

LinuxNetworkInfo::~LinuxNetworkInfo()
{
    if (cache_->fd >= 0)
        ::close(cache_->fd);
}

QStringList LinuxNetworkInfo::gateways()
{
    // The reference is formed without the lock, but its content is touched only inside get(),
    // under it.
    return cache_->get(cache_->gateways, [] { return readGateways(); });
}

std::vector<QHostAddress> LinuxNetworkInfo::ipv6Addresses()
{
    return cache_->get(cache_->ipv6, [] { return readIpv6(); });
}

std::vector<std::pair<QHostAddress, int>> LinuxNetworkInfo::ipv4Addresses()
{
    // This reader can't report failure, so even an empty list is kept until the next change.
    return cache_->get(cache_->ipv4, [] { return readIpv4(); });
}

std::optional<NetworkInfo::DefaultRoutes> LinuxNetworkInfo::defaultRoutes()
{
    const auto reading = cache_->find(cache_->routes, [] { return readDefaultRoutes(); });
    if (!reading)
        return std::nullopt;
    return reading->routes;
}

std::vector<QHostAddress> LinuxNetworkInfo::ipv6Gateways()
{
    return cache_->get(cache_->routes, [] { return readDefaultRoutes(); }).ipv6Gateways;
}

} // namespace quovex::platform
