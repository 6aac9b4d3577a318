#pragma once

#include "platform/resolver.h"

namespace quovex::platform {

/** The C library's resolver (getaddrinfo / getnameinfo): /etc/hosts, DNS and
 *  whatever else nsswitch.conf names. Thread-safe. */
class LinuxResolver : public Resolver {
public:
    std::optional<std::vector<uint32_t>> lookupIPv4(const QString &host) override;
    QString reverseLookup(uint32_t address) override;
};

} // namespace quovex::platform
