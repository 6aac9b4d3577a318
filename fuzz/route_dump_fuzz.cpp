// Arbitrary bytes as the messages of a netlink route dump. The interfaces are
// fixed: index 2 is eth0, 3 is wlan0.
#include "platform/linux/linux_network_info.h"

#include <cstddef>
#include <cstdint>

using namespace quovex::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<Interface> interfaces{{QStringLiteral("eth0"), 2},
                                                   {QStringLiteral("wlan0"), 3}};
    // A copy of the exact size, so that reads past the dump show up.
    const QByteArray dump(reinterpret_cast<const char *>(data), qsizetype(size));
    const DefaultRouteReading reading = defaultRoutesFromDump(dump, interfaces);
    for (const QHostAddress &router : reading.ipv6Gateways)
        if (router.protocol() != QAbstractSocket::IPv6Protocol)
            __builtin_trap();
    return 0;
}
