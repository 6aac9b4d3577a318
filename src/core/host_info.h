#pragma once

#include "core/forced_results.h"
#include "platform/network_info.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace quovex::platform {
class HostFacts;
}

namespace quovex::testing {
struct StateBuilder;
}

namespace quovex::core {

/** What one run of the host queries found. */
struct HostQueryResult {
    QString gateway;
    QString gatewayV6; ///< the IPv6 router that answered; empty when none did
    QString localAddress;
    QString userName; ///< empty when not read this time
    /** Which families had a default route; nullopt when unknown. */
    std::optional<platform::NetworkInfo::DefaultRoutes> defaultRoutes;
};

/** The machine's names, versions and addresses: read once at start, the
 *  addresses and the user name again by the host queries. Interface thread only. */
class HostInfo {
public:
    static inline const QString kDefaultLocalAddress = QStringLiteral("127.0.0.1");
    static inline const QString kDefaultGatewayAddress = QStringLiteral("127.0.0.0");
    static inline const QString kDefaultGatewayAddressV6 = QStringLiteral("ff01::1");

    /** The first values: the placeholder addresses, queries every two cycles. */
    void reset(int tickInterval);
    /** Reads the names and versions; `facts` may be null. */
    void readAtStart(platform::HostFacts *facts);
    /** The next query runs at the first chance. */
    void clearSchedule() { lastQueryAt_ = 0; }
    /** Whether the queries are due in this cycle: a second after the start, then
     *  every query interval, and in the first cycle after a change of state. */
    bool due(uint32_t now, uint32_t startedAt, int onlineCount, int offlineCount) const;
    void markStarted(uint32_t now) { lastQueryAt_ = now; }
    /** Takes a run's result; the diagnostics window's forced results replace it. */
    void apply(const HostQueryResult &result, ForcedResult forced);
    /** The IPv6 address the options window found. */
    void setLocalAddressV6(const QString &address) { localAddressV6_ = address; }
    /** The machine's name read again (it may change while the program runs). */
    void setMachineName(const QString &name) { machineName_ = name; }

    QString machineName() const { return machineName_; }
    QString userName() const { return userName_; }
    int systemVersionMajor() const { return systemVersionMajor_; }
    int systemVersionMinor() const { return systemVersionMinor_; }
    QString distribution() const
    {
        return distribution_;
    } ///< empty when the system does not name it
    QString systemLanguage() const { return systemLanguage_; }
    QString programVersion() const { return programVersion_; }
    QString localAddress() const { return localAddress_; }
    QString localAddressV6() const { return localAddressV6_; }
    QString gatewayAddress() const { return gatewayAddress_; }
    /** The IPv6 router the last host queries found answering, with its zone
     *  when it is link-local; kDefaultGatewayAddressV6 when they found none. */
    QString gatewayAddressV6() const { return gatewayAddressV6_; }
    int queryInterval() const { return queryInterval_; }

private:
    friend struct quovex::testing::StateBuilder;

    QString machineName_;
    QString userName_;
    int systemVersionMajor_ = 0;
    int systemVersionMinor_ = 0;
    QString distribution_;
    QString systemLanguage_;
    QString programVersion_;
    QString localAddress_ = kDefaultLocalAddress;
    QString gatewayAddress_ = kDefaultGatewayAddress;
    QString gatewayAddressV6_ = kDefaultGatewayAddressV6;
    QString localAddressV6_ = QStringLiteral("0000:0000:0000:0000:0000:0000:0000:1");
    uint32_t lastQueryAt_ = 0;
    int queryInterval_ = 2000;
};

} // namespace quovex::core
