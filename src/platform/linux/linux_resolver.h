#pragma once

#include "platform/ip_family.h"
#include "platform/resolver.h"

#include <QHostAddress>
#include <optional>

struct sockaddr;

namespace quovex::platform {

/** The C library's resolver (getaddrinfo / getnameinfo): /etc/hosts, DNS and
 *  whatever else nsswitch.conf names. Thread-safe. */
class LinuxResolver : public Resolver {
public:
    std::optional<std::vector<QHostAddress>> lookup(const QString &host) override;
    QString reverseLookup(const QHostAddress &address) override;
};

/** getaddrinfo's addresses of `host` in its order, of `family` alone when given
 *  (the other family is then not asked for); nullopt when the resolver knows
 *  nothing, an empty list when the name has no such address. */
std::optional<std::vector<QHostAddress>> lookupAddresses(const QString &host,
                                                         std::optional<IpFamily> family);

/** The address of a socket address of family AF_INET or AF_INET6 (a link-local
 *  IPv6 address with its interface's name as zone); null for anything else. */
QHostAddress addressFromSockaddr(const sockaddr *address, size_t length);

} // namespace quovex::platform
