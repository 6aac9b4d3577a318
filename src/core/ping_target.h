#pragma once

#include "core/guarded.h"
#include "core/ping_scheduler.h"
#include "platform/network_info.h"
#include "settings/persisted_state.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace quovex::testing {
struct StateBuilder;
}

namespace quovex::core {

/** What the expert display's ping-target label shows. */
struct PingTargetDisplay {
    bool isDefault = true; ///< the default target, not yet replaced by a traced hop
    QString address, hostName, target;
};

/** A hop the route trace chose as a nearer default target. */
struct RouteHop {
    QString address, hostName;
};

/** The default target's address over IPv4, and over IPv6: the same public
 *  resolver service. */
inline const QString kDefaultIpv4Target = QStringLiteral("8.8.8.8");
inline const QString kDefaultIpv6Target = QStringLiteral("2001:4860:4860::8888");

/** The default target for a machine with these default routes: the IPv6
 *  address when only IPv6 has a default route, else the IPv4 one (also while
 *  the routes are unknown). */
QString defaultTargetFor(const std::optional<platform::NetworkInfo::DefaultRoutes> &routes);

/** Where the pings go: the default target (8.8.8.8, or a nearer hop the route
 *  trace chose), or the target the user tested; the user's list of targets.
 *  Interface thread, except the members that say otherwise. */
class PingTarget {
public:
    /** The first values: the default target, nothing pinged yet. */
    void reset();
    /** Takes the loaded list and current target: stray "default" entries leave
     *  the list, slot 100 holds "default", and the current target is used
     *  unless it is the default. */
    void applyLoaded(const settings::TargetList &list, const QString &current);
    void setList(const settings::TargetList &list) { targetList_ = list; }

    /** What the next ping goes to; the default target is taken up again unless
     *  the route trace chose a hop. */
    PingRequest nextRequest();
    /** A ping handed back; one launched for the target still in use (`current`)
     *  notes the address and name it found. */
    void noteResult(const QString &address, const QString &hostName, bool current);
    /** Whether no target change happened since `changeCount` was read. Any thread. */
    bool isCurrent(uint32_t changeCount) const;
    /** Any thread: a hop the route trace chose becomes the target, unless the
     *  user changed the target since the trace started. */
    bool chooseTracedHop(const RouteHop &hop, uint32_t changeCount);
    /** The connection was lost: the next connection is traced again. */
    void clearTracedHop();
    /** The user went back to the default target. */
    void useDefault();
    /** The default target becomes `address` (see defaultTargetFor). A hop the
     *  route trace chose toward the other one is given up, since it lies on
     *  the other family's route. True when the default changed. */
    bool setDefaultAddress(const QString &address);
    /** The target the user typed, before its test. */
    void setCurrentTarget(const QString &text) { currentTarget_ = text; }
    /** A target whose test succeeded is pinged from now on. */
    void adopt(const QString &tested, const QString &address, const QString &hostName);
    /** The test has found an address: the default is no longer used. */
    void leaveDefault() { usingDefault_ = false; }
    /** Whether `text` names the default target: "default", or its address
     *  over either family ("8.8.8.8", "2001:4860:4860::8888" in any form). */
    bool isDefaultText(const QString &text) const;
    /** The ping target as the expert display shows it; a target other than the
     *  default is also noted as the displayed address. */
    PingTargetDisplay display();

    const settings::TargetList &list() const { return targetList_; }
    QString currentTarget() const { return currentTarget_; }
    /** The target as the user gave it; empty for the default. */
    QString target() const { return target_; }
    bool usingDefault() const { return usingDefault_; }
    QString defaultAddress() const { return defaultAddress_; }
    QString displayedAddress() const { return displayedAddress_; }
    /** Any thread. */
    QString pingAddress() const;
    QString pingHostName() const;
    bool targetFromRouteTrace() const;
    uint32_t changeCount() const;

private:
    friend struct quovex::testing::StateBuilder;

    /** What the lock guards: the route trace's worker writes it too. */
    struct Pinged {
        QString address, hostName;
        bool fromRouteTrace = false;
        /** Counts the user's target changes; a ping or trace launched under an
         *  older count must not put its target back. */
        uint32_t changeCount = 0;
    };

    QString defaultAddress_ = kDefaultIpv4Target;
    QString defaultHostName_ = QStringLiteral("default");
    QString defaultTarget_;
    bool usingDefault_ = true;
    QString currentTarget_ = QStringLiteral("default");
    settings::TargetList targetList_;
    QString displayedAddress_ = QStringLiteral("0.0.0.0");
    QString target_;
    Guarded<Pinged> pinged_;
};

} // namespace quovex::core
