#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace quovex::platform {
class NetworkInfo;
}
namespace quovex::probes {
class Icmp;
}

namespace quovex::core {

/** One look at the gateway as a witness of the local line: whether the gateway
 *  that answered before still answers, or whether its route is gone. */
struct GatewayEcho {
    qint64 sentAtMs = 0; ///< when it was asked, ms since the epoch (UTC)
    /** The gateway asked: dotted IPv4, or an IPv6 router as formatAddress()
     *  writes it; empty when none is known yet. */
    QString gateway;
    /** The routing table still holds a default route through `gateway` (with no
     *  gateway known: through any IPv4 gateway or IPv6 router). */
    bool routePresent = false;
    bool sent = false; ///< an echo went out
    bool answered = false;
};

/** Reads the routing table of the gateway's family and, when `gateway` is
 *  still in it, sends it one echo. With no gateway known only the tables are
 *  read. Blocks up to an echo time-out: call it from a worker. `network` may
 *  be null (no route then). */
GatewayEcho echoGateway(const probes::Icmp &icmp, platform::NetworkInfo *network,
                        const QString &gateway, qint64 sentAtMs);

/** When the gateway is asked next: one echo at a time, at most one per
 *  interval, only while switched on, and only ever to the last gateway that
 *  the host queries found answering: the IPv4 gateway, or, on a machine where
 *  none has been found, the IPv6 router. While the target answers and the gateway
 *  answered its last echo, the line needs no witness: the gateway is asked
 *  only every calm interval, which keeps the cost of the journal low. From the
 *  first ping the target leaves unanswered (or an echo the gateway leaves
 *  unanswered) on, it is asked every interval again. Interface thread only. */
class GatewayWitness {
public:
    static constexpr int kDefaultIntervalMs = 2000;
    static constexpr int kDefaultCalmIntervalMs = 20000;

    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    void setIntervalMs(int ms) { intervalMs_ = ms; }
    void setCalmIntervalMs(int ms) { calmIntervalMs_ = ms; }
    /** Whether the connection is online and the target answered its newest ping. */
    void setTargetAnswering(bool answering) { targetAnswering_ = answering; }
    /** A gateway the host queries report, IPv4 or IPv6; their placeholders for
     *  "none answered" are ignored, so the last real gateway of each family
     *  is kept. */
    void noteGateway(const QString &address);
    /** The one asked: the last IPv4 gateway, else the last IPv6 router; empty
     *  while neither is known. */
    QString gateway() const { return gateway_.isEmpty() ? gatewayV6_ : gateway_; }
    /** Whether an echo should go out now. */
    bool due(uint32_t nowMs) const;
    void started(uint32_t nowMs);
    /** The echo is back; `answered`: the gateway answered it. */
    void finished(bool answered)
    {
        inFlight_ = false;
        gatewayAnswered_ = answered;
    }
    bool inFlight() const { return inFlight_; }

private:
    bool enabled_ = false;
    bool inFlight_ = false;
    bool everStarted_ = false;
    uint32_t lastStartedAt_ = 0;
    bool targetAnswering_ = false;
    bool gatewayAnswered_ = false;
    int intervalMs_ = kDefaultIntervalMs;
    int calmIntervalMs_ = kDefaultCalmIntervalMs;
    QString gateway_;
    QString gatewayV6_;
};

} // namespace quovex::core
