#pragma once

#include <QHostAddress>

namespace quovex::platform {

/** The IP version a socket speaks: IPv4, or IPv6 (ICMPv6 for echoes). */
enum class IpFamily { V4, V6 };

/** The family an address is sent with; IPv4-mapped IPv6 addresses count as IPv4. */
inline IpFamily familyOf(const QHostAddress &address)
{
    bool isIpv4 = false;
    address.toIPv4Address(&isIpv4);
    return isIpv4 ? IpFamily::V4 : IpFamily::V6;
}

} // namespace quovex::platform
