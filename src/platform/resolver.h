#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace quovex::platform {

/** The system's name resolver. Blocking; call from workers. */
class Resolver {
public:
    virtual ~Resolver() = default;
    /** IPv4 addresses for a host name or dotted text (first octet in the lowest
     *  byte), in the resolver's order. nullopt when the resolver knows nothing;
     *  an empty list when it answered without IPv4 addresses. */
    virtual std::optional<std::vector<uint32_t>> lookupIPv4(const QString &host) = 0;
    /** Official host name of an address, empty when there is none. */
    virtual QString reverseLookup(uint32_t address) = 0;
};

} // namespace quovex::platform
