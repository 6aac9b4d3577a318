#include "probes/local_addresses.h"

#include "diagnostics/trace.h"

namespace quovex::probes {

QString Getrouteriplanv4(const Icmp &icmp, platform::NetworkInfo *network)
{
    constexpr auto kanal = diagnostics::Kanal::timer_sonstige_Abfragen;
    const QString ergebnis = QStringLiteral("127.0.0.0");
    const QStringList liste = network ? network->gateways() : QStringList();
    for (qsizetype k = 0; k < liste.size(); ++k) {
        const QString text = liste[k].trimmed();
        debug_ausgabe(QStringLiteral("iiv:%1 : %2").arg(k).arg(text), kanal);
        if (text.size() > 7 && text.size() < 16) {
            int status = -500;
            int rtt = -1;
            if (icmp.PingStatusRtt(text, status, rtt) && status == 0 && rtt >= 0)
                return text;
        }
    }
    debug_ausgabe(QStringLiteral("result:") + ergebnis, kanal);
    return ergebnis;
}

QString ipv6Auswahl(const std::vector<QHostAddress> &adressen)
{
    auto text = [](QHostAddress a) {
        a.setScopeId(QString());
        return a.toString();
    };
    auto eigene = [](const QHostAddress &a) {
        return a.protocol() == QAbstractSocket::IPv6Protocol && !a.isLoopback() && !a.isMulticast()
            && a != QHostAddress(QHostAddress::AnyIPv6);
    };
    for (const QHostAddress &a : adressen)
        if (eigene(a) && a.isGlobal() && !a.isUniqueLocalUnicast() && !a.isLinkLocal())
            return text(a);
    for (const QHostAddress &a : adressen)
        if (eigene(a) && a.isUniqueLocalUnicast())
            return text(a);
    for (const QHostAddress &a : adressen)
        if (eigene(a) && a.isLinkLocal())
            return text(a);
    return {};
}

QString GetIpv6AddressByName(platform::NetworkInfo *network, const QString &)
{
    return network ? ipv6Auswahl(network->ipv6Addresses()) : QString();
}

QString lokaleIpv4(const QString &nachName, const QString &gateway,
                   const std::vector<std::pair<QHostAddress, int>> &adressen)
{
    const QHostAddress gefunden(nachName);
    if (isipok(nachName) && !gefunden.isLoopback())
        return nachName;
    if (adressen.empty())
        return nachName;
    const QHostAddress router(gateway);
    for (const auto &[adresse, praefix] : adressen)
        if (router.isInSubnet(adresse, praefix))
            return adresse.toString();
    return adressen.front().first.toString();
}

} // namespace quovex::probes
