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
QString Getrouteriplanv4(const Icmp &icmp, platform::NetworkInfo *network);

/** The machine's own IPv6 address, compressed and without zone: a global one
 *  first, then a unique-local, then a link-local one; empty when there is none.
 *  The name is not needed on Linux; the interface list answers for the host. */
QString GetIpv6AddressByName(platform::NetworkInfo *network, const QString &name);

/** The choice GetIpv6AddressByName makes among the given addresses. */
QString ipv6Auswahl(const std::vector<QHostAddress> &adressen);

} // namespace quovex::probes
