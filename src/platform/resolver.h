#pragma once

#include <QHostAddress>
#include <QString>
#include <optional>
#include <vector>

namespace quovex::platform {

/** The system's name resolver. Blocking; call from workers. */
class Resolver {
public:
    virtual ~Resolver() = default;
    /** IPv4 and IPv6 addresses for a host name or address text, in the order
     *  the system prefers them (RFC 6724: reachable families and nearer scopes
     *  first). nullopt when the resolver knows nothing; an empty list when the
     *  name exists without any address. */
    virtual std::optional<std::vector<QHostAddress>> lookup(const QString &host) = 0;
    /** Official host name of an address, empty when there is none. */
    virtual QString reverseLookup(const QHostAddress &address) = 0;
};

} // namespace quovex::platform
