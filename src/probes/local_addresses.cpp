#include "probes/local_addresses.h"

#include "diagnostics/trace.h"

#include <functional>

namespace quovex::probes {

namespace {

/* The first of `candidates` that passes `plausible` and answers an echo; empty
 * when none does. Each is traced with its position after `label`. */
QString firstAnswering(const Icmp &icmp, const QStringList &candidates, const QString &label,
                       const std::function<bool(const QString &)> &plausible)
{
    for (qsizetype k = 0; k < candidates.size(); ++k) {
        const QString &text = candidates[k];
        trace(QStringLiteral("%1:%2 : %3").arg(label).arg(k).arg(text),
              diagnostics::Channel::CycleHostQueries);
        int status = -500;
        int rtt = -1;
        if (plausible(text) && icmp.pingStatusRtt(text, status, rtt) && status == 0 && rtt >= 0)
            return text;
    }
    return {};
}

} // namespace

QString findGatewayAddress(const Icmp &icmp, platform::NetworkInfo *network)
{
    QStringList gateways = network ? network->gateways() : QStringList();
    for (QString &g : gateways)
        g = g.trimmed();
    const QString found
        = firstAnswering(icmp, gateways, QStringLiteral("iiv"),
                         [](const QString &g) { return g.size() > 7 && g.size() < 16; });
    if (!found.isEmpty())
        return found;
    const QString result = QStringLiteral("127.0.0.0");
    trace(QStringLiteral("result:") + result, diagnostics::Channel::CycleHostQueries);
    return result;
}

QString findGatewayAddressV6(const Icmp &icmp, platform::NetworkInfo *network)
{
    QStringList routers;
    if (network)
        for (const QHostAddress &router : network->ipv6Gateways())
            routers << formatAddress(router);
    return firstAnswering(icmp, routers, QStringLiteral("iiv6"),
                          [](const QString &r) { return !r.isEmpty(); });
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
