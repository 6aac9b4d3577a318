/*
 * Lists gateways and interface addresses, and keeps each list until the kernel reports a change.
 * The public methods all go through Cache::get, which takes the lock, empties the netlink socket,
 * drops the kept lists if anything came, and reads the wanted list when it is absent. Gateways are
 * made by joining the default routes of the routing table with the interface list. The constructor
 * subscribes the socket; if that fails, every call reads afresh.
 */
#include "platform/linux/linux_network_info.h"

#include <QFile>
#include <QNetworkInterface>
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

/* nullopt when the table cannot be read. */
std::optional<QStringList> readGateways()
{
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray table = file.readAll();
    std::vector<Interface> interfaces;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            interfaces.push_back({i.name(), i.index()});
    return gatewaysFromRouteTable(table, std::move(interfaces));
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

// The mutex guards the three readings and the draining of the socket. They are filled one by one
// on demand but dropped together, because a report isn't examined for what it concerns.
struct LinuxNetworkInfo::Cache {
    std::mutex mutex;
    int fd = -1; ///< subscribed to changes; -1: nothing is kept
    std::optional<QStringList> gateways;
    std::optional<std::vector<QHostAddress>> ipv6;
    std::optional<std::vector<std::pair<QHostAddress, int>>> ipv4;

    /** Forgets the readings when the kernel has reported a change since the
     *  last call (or lost reports because too many came). Call locked. */
    void checkForChanges()
    {
        bool changed = fd < 0;
        char block[8192];
        // Takes all waiting reports, so that one burst of changes causes one new reading and not
        // one per report. ENOBUFS means that reports were lost, which counts as a change; the loop
        // then goes on until the queue is empty.
        while (fd >= 0) {
            // Only whether something came matters; a longer report is cut off.
            const ssize_t n = ::recv(fd, block, sizeof block, MSG_DONTWAIT);
            if (n >= 0 || errno == ENOBUFS) {
                changed = true;
            } else if (errno != EINTR) {
                // An empty queue is the normal end. Any other error leaves it unknown whether
                // something changed, so the readings are dropped as well.
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    changed = true;
                break;
            }
        }
        if (changed) {
            gateways.reset();
            ipv6.reset();
            ipv4.reset();
        }
    }

    /** The kept reading of `wert`, read by `lesen` when there is none. A
     *  reading that failed (nullopt) is not kept, and gives an empty result. */
    template <typename T, typename Reader>
    T get(std::optional<T> &value, Reader read)
    {
        std::lock_guard lock(mutex);
        // Must come before the reading: a change that arrives while `read` runs stays queued and
        // drops the result at the next call. In the other order its report could be consumed while
        // the outdated list is kept.
        checkForChanges();
        if (!value)
            value = read();
        // Returns a copy made under the lock, so a later reset by another thread can't touch what
        // the caller holds.
        return value ? *value : T{};
    }
};

LinuxNetworkInfo::LinuxNetworkInfo() : cache_(std::make_unique<Cache>())
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return;
    sockaddr_nl groups{};
    groups.nl_family = AF_NETLINK;
    // IPv6 routes are not subscribed to, as gateways are read from the IPv4 table alone.
    groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&groups), sizeof groups) != 0) {
        ::close(fd);
        return;
    }
    // Set only once the subscription stands; until then -1 makes checkForChanges() drop everything
    // on each call.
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

} // namespace quovex::platform
