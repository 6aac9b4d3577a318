#include "platform/linux/linux_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace quovex::platform {

std::optional<std::vector<uint32_t>> LinuxResolver::lookupIPv4(const QString &host)
{
    const QByteArray name = host.toLocal8Bit();
    // An empty name would make getaddrinfo answer with a local address.
    if (name.isEmpty() || name.contains('\0'))
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW; // one entry per address, not one per socket type
    addrinfo *answer = nullptr;
    const int rc = ::getaddrinfo(name.constData(), nullptr, &hints, &answer);
    if (rc == EAI_NODATA || rc == EAI_ADDRFAMILY)
        return std::vector<uint32_t>{}; // the name exists but has no IPv4 address
    if (rc != 0)
        return std::nullopt;
    std::vector<uint32_t> addresses;
    for (const addrinfo *a = answer; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in))
            continue;
        sockaddr_in sin;
        std::memcpy(&sin, a->ai_addr, sizeof sin);
        uint8_t bytes[4];
        std::memcpy(bytes, &sin.sin_addr.s_addr, 4);
        addresses.push_back(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
                            | uint32_t(bytes[3]) << 24);
    }
    ::freeaddrinfo(answer);
    return addresses;
}

QString LinuxResolver::reverseLookup(uint32_t address)
{
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    const uint8_t bytes[4]
        = {uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), uint8_t(address >> 24)};
    std::memcpy(&sin.sin_addr.s_addr, bytes, 4);
    char host[NI_MAXHOST];
    // NI_NAMEREQD: no name is an empty answer, never the dotted address itself.
    if (::getnameinfo(reinterpret_cast<const sockaddr *>(&sin), sizeof sin, host, sizeof host,
                      nullptr, 0, NI_NAMEREQD)
        != 0)
        return {};
    return QString::fromLocal8Bit(host);
}

} // namespace quovex::platform
