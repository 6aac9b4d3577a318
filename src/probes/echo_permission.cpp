#include "probes/echo_permission.h"

namespace quovex::probes {

QString echoRechteHinweis()
{
    return QStringLiteral(
        "Quovex cannot send pings: neither an ICMP ping socket nor a raw socket could "
        "be opened, so the connection is shown as offline.\n\n"
        "Allow ping sockets for your group (as root):\n"
        "    sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n"
        "or give the program the raw-socket capability:\n"
        "    setcap cap_net_raw+ep <path of quovex>");
}

EchoRechteMelder::EchoRechteMelder(platform::EchoService &inner,
                                   std::function<void(const QString &)> melden)
    : inner_(inner), melden_(std::move(melden))
{
}

std::unique_ptr<platform::EchoHandle> EchoRechteMelder::open()
{
    auto handle = inner_.open();
    if (!handle && melden_ && !gemeldet_.exchange(true))
        melden_(echoRechteHinweis());
    return handle;
}

} // namespace quovex::probes
