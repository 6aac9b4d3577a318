#include "core/host_info.h"

#include "core/elapsed.h"
#include "platform/host_facts.h"
#include "quovex_version.h"

namespace quovex::core {

void HostInfo::reset(int tickInterval)
{
    localAddress_ = kDefaultLocalAddress;
    localAddressV6_ = QStringLiteral("0000:0000:0000:0000:0000:0000:0000:1");
    gatewayAddress_ = kDefaultGatewayAddress;
    gatewayAddressV6_ = kDefaultGatewayAddressV6;
    queryInterval_ = 2 * tickInterval;
}

void HostInfo::readAtStart(platform::HostFacts *facts)
{
    programVersion_ = QStringLiteral("Version: " QUOVEX_VERSION_TEXT);
    if (!facts)
        return;
    machineName_ = facts->machineName();
    const platform::HostFacts::Version version = facts->systemVersion();
    systemVersionMajor_ = version.major;
    systemVersionMinor_ = version.minor;
    distribution_ = facts->distribution();
    systemLanguage_ = facts->languageName().left(7);
}

bool HostInfo::due(uint32_t now, uint32_t startedAt, int onlineCount, int offlineCount) const
{
    return (lastQueryAt_ == 0 && elapsedMoreThan(now, startedAt, 1000))
           || elapsedMoreThan(now, lastQueryAt_, queryInterval_) || onlineCount == 1
           || offlineCount == 1;
}

void HostInfo::apply(const HostQueryResult &result, ForcedResult forced)
{
    if (!result.userName.isEmpty())
        userName_ = result.userName;
    gatewayAddressV6_ = result.gatewayV6.isEmpty() || forced != ForcedResult::None
                            ? kDefaultGatewayAddressV6
                            : result.gatewayV6;
    switch (forced) {
    case ForcedResult::Online:
        gatewayAddress_ = QStringLiteral("700.700.000.700");
        localAddress_ = QStringLiteral("2.12.196.2");
        break;
    case ForcedResult::Offline:
        gatewayAddress_ = kDefaultGatewayAddress;
        localAddress_ = kDefaultLocalAddress;
        break;
    case ForcedResult::None:
        gatewayAddress_ = result.gateway;
        localAddress_ = result.localAddress;
        break;
    }
}

} // namespace quovex::core
