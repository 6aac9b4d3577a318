#include "probes/local_addresses.h"

#include "diagnostics/trace.h"

namespace quovex::probes {

QString findGatewayAddress(const Icmp &icmp, platform::NetworkInfo *network)
{
    constexpr auto channel = diagnostics::Channel::CycleHostQueries;
    const QString result = QStringLiteral("127.0.0.0");
    const QStringList gateways = network ? network->gateways() : QStringList();
    for (qsizetype k = 0; k < gateways.size(); ++k) {
        const QString text = gateways[k].trimmed();
        trace(QStringLiteral("iiv:%1 : %2").arg(k).arg(text), channel);
        if (text.size() > 7 && text.size() < 16) {
            int status = -500;
            int rtt = -1;
            if (icmp.pingStatusRtt(text, status, rtt) && status == 0 && rtt >= 0)
                return text;
        }
    }
    trace(QStringLiteral("result:") + result, channel);
    return result;
}

QString findGatewayAddressV6(const Icmp &icmp, platform::NetworkInfo *network)
{
    const std::vector<QHostAddress> routers
        = network ? network->ipv6Gateways() : std::vector<QHostAddress>();
    for (size_t k = 0; k < routers.size(); ++k) {
        const QString text = formatAddress(routers[k]);
        trace(QStringLiteral("iiv6:%1 : %2").arg(k).arg(text),
              diagnostics::Channel::CycleHostQueries);
        int status = -500;
        int rtt = -1;
        if (!text.isEmpty() && icmp.pingStatusRtt(text, status, rtt) && status == 0 && rtt >= 0)
            return text;
    }
    return {};
}

QString chooseIpv6(const std::vector<QHostAddress> &addresses)
{
    auto text = [](QHostAddress a) {
        a.setScopeId(QString());
        return a.toString();
    };
    auto isOwn = [](const QHostAddress &a) {
        return a.protocol() == QAbstractSocket::IPv6Protocol && !a.isLoopback() && !a.isMulticast()
               && a != QHostAddress(QHostAddress::AnyIPv6);
    };
    for (const QHostAddress &a : addresses)
        if (isOwn(a) && a.isGlobal() && !a.isUniqueLocalUnicast() && !a.isLinkLocal())
            return text(a);
    for (const QHostAddress &a : addresses)
        if (isOwn(a) && a.isUniqueLocalUnicast())
            return text(a);
    for (const QHostAddress &a : addresses)
        if (isOwn(a) && a.isLinkLocal())
            return text(a);
    return {};
}

QString localIpv6Address(platform::NetworkInfo *network, const QString &)
{
    return network ? chooseIpv6(network->ipv6Addresses()) : QString();
}

QString localIpv4(const QString &byName, const QString &gateway,
                  const std::vector<std::pair<QHostAddress, int>> &addresses)
{
    const QHostAddress found(byName);
    if (isDottedIpv4(byName) && !found.isLoopback())
        return byName;
    if (addresses.empty())
        return byName;
    const QHostAddress router(gateway);
    for (const auto &[address, prefixLength] : addresses)
        if (router.isInSubnet(address, prefixLength))
            return address.toString();
    return addresses.front().first.toString();
}

} // namespace quovex::probes
