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

constexpr unsigned kRtfUp = 0x1;
constexpr unsigned kRtfGateway = 0x2;

struct Standardroute {
    QString schnittstelle;
    QString gateway;
    unsigned metrik = 0;
};

// The table prints each address as the hexadecimal value of its four bytes in
// memory (network order) read as a native integer.
QString dotted(uint32_t roh)
{
    unsigned char b[4];
    std::memcpy(b, &roh, 4);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

std::vector<Standardroute> standardrouten(const QByteArray &text)
{
    std::vector<Standardroute> routen;
    const QList<QByteArray> zeilen = text.split('\n');
    for (qsizetype i = 1; i < zeilen.size(); ++i) {
        const QList<QByteArray> f = zeilen[i].simplified().split(' ');
        if (f.size() < 8)
            continue;
        bool ok[5] = {};
        const uint32_t ziel = f[1].toUInt(&ok[0], 16);
        const uint32_t gateway = f[2].toUInt(&ok[1], 16);
        const unsigned flags = f[3].toUInt(&ok[2], 16);
        const unsigned metrik = f[6].toUInt(&ok[3]);
        const uint32_t maske = f[7].toUInt(&ok[4], 16);
        if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
            continue;
        if (ziel == 0 && maske == 0 && (flags & kRtfUp) && (flags & kRtfGateway))
            routen.push_back({QString::fromLatin1(f[0]), dotted(gateway), metrik});
    }
    std::stable_sort(routen.begin(), routen.end(),
                     [](const Standardroute &a, const Standardroute &b) { return a.metrik < b.metrik; });
    return routen;
}

} // namespace

QStringList gatewaysAusRoutentabelle(const QByteArray &procNetRoute, std::vector<Schnittstelle> schnittstellen)
{
    std::stable_sort(schnittstellen.begin(), schnittstellen.end(),
                     [](const Schnittstelle &a, const Schnittstelle &b) { return a.index < b.index; });
    std::vector<Standardroute> routen = standardrouten(procNetRoute);
    QStringList liste;
    for (const Schnittstelle &s : schnittstellen) {
        bool eine = false;
        for (const Standardroute &r : routen) {
            if (r.schnittstelle == s.name) {
                liste << r.gateway;
                eine = true;
            }
        }
        if (!eine)
            liste << QStringLiteral("0.0.0.0");
    }
    for (const Standardroute &r : routen) {
        const bool bekannt = std::any_of(schnittstellen.begin(), schnittstellen.end(),
                                         [&r](const Schnittstelle &s) { return s.name == r.schnittstelle; });
        if (!bekannt)
            liste << r.gateway;
    }
    return liste;
}

namespace {

/* nullopt when the table cannot be read. */
std::optional<QStringList> gatewaysLesen()
{
    QFile datei(QStringLiteral("/proc/net/route"));
    if (!datei.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray tabelle = datei.readAll();
    std::vector<Schnittstelle> schnittstellen;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            schnittstellen.push_back({i.name(), i.index()});
    return gatewaysAusRoutentabelle(tabelle, std::move(schnittstellen));
}

std::vector<QHostAddress> ipv6Lesen()
{
    std::vector<QHostAddress> adressen;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv6Protocol)
                adressen.push_back(e.ip());
    return adressen;
}

std::vector<std::pair<QHostAddress, int>> ipv4Lesen()
{
    std::vector<std::pair<QHostAddress, int>> adressen;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (i.flags() & QNetworkInterface::IsLoopBack)
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                adressen.emplace_back(e.ip(), e.prefixLength());
    }
    return adressen;
}

} // namespace

struct LinuxNetworkInfo::Stand {
    std::mutex mutex;
    int fd = -1; ///< subscribed to changes; -1: nothing is kept
    std::optional<QStringList> gateways;
    std::optional<std::vector<QHostAddress>> ipv6;
    std::optional<std::vector<std::pair<QHostAddress, int>>> ipv4;

    /** Forgets the readings when the kernel has reported a change since the
     *  last call (or lost reports because too many came). Call locked. */
    void aenderungenPruefen()
    {
        bool geaendert = fd < 0;
        char block[8192];
        while (fd >= 0) {
            // Only whether something came matters; a longer report is cut off.
            const ssize_t n = ::recv(fd, block, sizeof block, MSG_DONTWAIT);
            if (n >= 0 || errno == ENOBUFS) {
                geaendert = true;
            } else if (errno != EINTR) {
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    geaendert = true;
                break;
            }
        }
        if (geaendert) {
            gateways.reset();
            ipv6.reset();
            ipv4.reset();
        }
    }

    /** The kept reading of `wert`, read by `lesen` when there is none. A
     *  reading that failed (nullopt) is not kept, and gives an empty result. */
    template<typename T, typename Lesen>
    T holen(std::optional<T> &wert, Lesen lesen)
    {
        std::lock_guard lock(mutex);
        aenderungenPruefen();
        if (!wert)
            wert = lesen();
        return wert ? *wert : T{};
    }
};

LinuxNetworkInfo::LinuxNetworkInfo() : stand_(std::make_unique<Stand>())
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return;
    sockaddr_nl gruppen{};
    gruppen.nl_family = AF_NETLINK;
    gruppen.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&gruppen), sizeof gruppen) != 0) {
        ::close(fd);
        return;
    }
    stand_->fd = fd;
}

LinuxNetworkInfo::~LinuxNetworkInfo()
{
    if (stand_->fd >= 0)
        ::close(stand_->fd);
}

QStringList LinuxNetworkInfo::gateways()
{
    return stand_->holen(stand_->gateways, [] { return gatewaysLesen(); });
}

std::vector<QHostAddress> LinuxNetworkInfo::ipv6Addresses()
{
    return stand_->holen(stand_->ipv6, [] { return ipv6Lesen(); });
}

std::vector<std::pair<QHostAddress, int>> LinuxNetworkInfo::ipv4Addresses()
{
    return stand_->holen(stand_->ipv4, [] { return ipv4Lesen(); });
}

} // namespace quovex::platform
