#include "probes/echo_permission.h"

namespace quovex::probes {

QString echoPermissionHint()
{
    return QStringLiteral(
        "Quovex cannot send pings: neither an ICMP ping socket nor a raw socket could "
        "be opened, so the connection is shown as offline.\n\n"
        "Allow ping sockets for your group (as root):\n"
        "    sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n"
        "or give the program the raw-socket capability:\n"
        "    setcap cap_net_raw+ep <path of quovex>");
}

EchoPermissionReporter::EchoPermissionReporter(platform::EchoService &inner,
                                               std::function<void(const QString &)> report)
    : inner_(inner), report_(std::move(report))
{}

std::unique_ptr<platform::EchoHandle> EchoPermissionReporter::open(platform::IpFamily family)
{
    auto handle = inner_.open(family);
    if (!handle && report_ && !reported_.load()
        && (family == platform::IpFamily::V4 || !inner_.open(platform::IpFamily::V4))
        && !reported_.exchange(true))
        report_(echoPermissionHint());
    return handle;
}

} // namespace quovex::probes
