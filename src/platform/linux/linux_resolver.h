#pragma once

#include "platform/resolver.h"

#include <QHostAddress>

struct sockaddr;

namespace quovex::platform {

/** The C library's resolver (getaddrinfo / getnameinfo): /etc/hosts, DNS and
 *  whatever else nsswitch.conf names. Thread-safe. */
class LinuxResolver : public Resolver {
public:
    std::optional<std::vector<QHostAddress>> lookup(const QString &host) override;
    QString reverseLookup(const QHostAddress &address) override;
};

/** The address of a socket address of family AF_INET or AF_INET6 (a link-local
 *  IPv6 address with its interface's name as zone); null for anything else. */
QHostAddress addressFromSockaddr(const sockaddr *address, size_t length);

} // namespace quovex::platform
