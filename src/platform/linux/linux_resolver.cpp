/*
 * Converts between host names and QHostAddress through the C library's blocking calls, so the
 * calling thread waits for the answer. Forward lookups pass through lookupAddresses, which turns
 * each result into a QHostAddress with addressFromSockaddr; the class's lookup is the same call
 * without a family. Reverse lookups go the other way, building a socket address from the
 * QHostAddress. Nothing is kept between calls.
 */
#include "platform/linux/linux_resolver.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace quovex::platform {

QHostAddress addressFromSockaddr(const sockaddr *address, size_t length)
{
    // The family field must fit before it is read; its value then decides how many bytes the rest
    // needs.
    if (!address || length < sizeof(sa_family_t))
        return {};
    sa_family_t family;
    // Copied out rather than read through a cast pointer, so the caller's buffer needs no
    // particular alignment or type.
    std::memcpy(&family, address, sizeof family);
    if (family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in sin;
        std::memcpy(&sin, address, sizeof sin);
        // QHostAddress takes host byte order: the bytes 192, 0, 2, 1 become 0xC0000201, which is
        // 192.0.2.1.
        return QHostAddress(ntohl(sin.sin_addr.s_addr));
    }
    if (family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 sin6;
        std::memcpy(&sin6, address, sizeof sin6);
        QHostAddress result(sin6.sin6_addr.s6_addr);
        // Scope 0 means no zone. If index 3 no longer has an interface name, the zone becomes "3".
        if (sin6.sin6_scope_id != 0) {
            char name[IF_NAMESIZE] = {};
            result.setScopeId(::if_indextoname(sin6.sin6_scope_id, name)
                                  ? QString::fromLocal8Bit(name)
                                  : QString::number(sin6.sin6_scope_id));
        }
        return result;
    }
    return {};
}

std::optional<std::vector<QHostAddress>> lookupAddresses(const QString &host,
                                                         std::optional<IpFamily> family)
{
    // getaddrinfo reads up to the first NUL, so "a\0b" would be looked up as "a"; such names are
    // refused below.
    const QByteArray name = host.toLocal8Bit();
    // An empty name would make getaddrinfo answer with a local address.
    if (name.isEmpty() || name.contains('\0'))
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = !family ? AF_UNSPEC : *family == IpFamily::V4 ? AF_INET : AF_INET6;
    hints.ai_socktype = SOCK_RAW; // one entry per address, not one per socket type
    addrinfo *answer = nullptr;
    const int rc = ::getaddrinfo(name.constData(), nullptr, &hints, &answer);
    if (rc == EAI_NODATA || rc == EAI_ADDRFAMILY)
        return std::vector<QHostAddress>{}; // the name exists but has no address
    if (rc != 0)
        return std::nullopt;
    // getaddrinfo has sorted them by RFC 6724 (glibc's gai.conf), which puts
    // destinations without a route or source address last.
    std::vector<QHostAddress> addresses;
    // Appending keeps the sorted order, which matters to callers that take only the first address.
    for (const addrinfo *a = answer; a; a = a->ai_next) {
        const QHostAddress address = addressFromSockaddr(a->ai_addr, a->ai_addrlen);
        if (!address.isNull())
            addresses.push_back(address);
    }
    ::freeaddrinfo(answer);
    return addresses;
}

std::optional<std::vector<QHostAddress>> LinuxResolver::lookup(const QString &host)
{
    return lookupAddresses(host, std::nullopt);
}

QString LinuxResolver::reverseLookup(const QHostAddress &address)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool isIpv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIpv4);
    if (isIpv4) {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(v4);
        std::memcpy(&storage, &sin, sizeof sin);
        length = sizeof sin;
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        sockaddr_in6 sin6{};
        sin6.sin6_family = AF_INET6;
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(sin6.sin6_addr.s6_addr, bytes.c, 16);
        std::memcpy(&storage, &sin6, sizeof sin6);
        length = sizeof sin6;
    } else {
        return {};
    }
    char host[NI_MAXHOST];
    // NI_NAMEREQD: no name is an empty answer, never the address text itself.
    if (::getnameinfo(reinterpret_cast<const sockaddr *>(&storage), length, host, sizeof host,
                      nullptr, 0, NI_NAMEREQD)
        != 0)
        return {};
    return QString::fromLocal8Bit(host);
}

} // namespace quovex::platform
