#pragma once

#include "platform/network_info.h"
#include "probes/icmp.h"

#include <QHostAddress>
#include <QString>
#include <vector>

namespace quovex::probes {

/** The first gateway of any interface that is a plausible dotted text (8 to 15
 *  characters) and answers an echo; "127.0.0.0" when none does. Blocks up to an
 *  echo time-out per silent candidate. */
QString findGatewayAddress(const Icmp &icmp, platform::NetworkInfo *network);

/** The first IPv6 default router that answers an echo, as formatAddress()
 *  writes it (a link-local one with its zone); empty when none does. Blocks up
 *  to an echo time-out per silent router. */
QString findGatewayAddressV6(const Icmp &icmp, platform::NetworkInfo *network);

/** The machine's own IPv6 address, compressed and without zone: a global one
 *  first, then a unique-local, then a link-local one; empty when there is none.
 *  The name is not needed on Linux; the interface list answers for the host. */
QString localIpv6Address(platform::NetworkInfo *network, const QString &name);

/** The local IPv4 address to show. A forward lookup of the computer name gives
 *  it on hosts that list it; Debian's /etc/hosts maps the name to 127.0.1.1, and
 *  other hosts do not know it at all ("0"). Then the address of the interface
 *  whose network holds the gateway stands in, else the first interface address;
 *  with none, the lookup's answer stays. */
QString localIpv4(const QString &byName, const QString &gateway,
                  const std::vector<std::pair<QHostAddress, int>> &addresses);

/** The choice localIpv6Address makes among the given addresses. */
QString chooseIpv6(const std::vector<QHostAddress> &addresses);

} // namespace quovex::probes
