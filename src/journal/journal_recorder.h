#pragma once

#include "core/gateway_witness.h"
#include "core/ping_result.h"
#include "journal/journal_types.h"
#include "journal/outage.h"

#include <QObject>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace quovex::core {
class MonitorNotifier;
}
namespace quovex::platform {
class Clock;
}

namespace quovex::journal {

/** Mean absolute difference of consecutive round trips (given in the order the
 *  pings were sent); empty with fewer than two. */
std::optional<qint64> jitterUs(const std::vector<qint64> &rttsInOrder);

/** Where an outage lies, from what the gateway witness saw while it lasted:
 *  the route gone, or a gateway that answers echoes falling silent, is local;
 *  a gateway that kept answering is the internet's side; a gateway that never
 *  answered an echo tells nothing. */
struct OutageEvidence {
    bool routeGone = false; ///< the default route through the gateway went away
    bool gatewaySilent = false; ///< an echo to the gateway went unanswered
    bool gatewayAnswered = false;
    /** The gateway answered while the connection was up, before the outage. */
    bool gatewayWitnessed = false;

    void add(const core::GatewayEcho &echo);
    OutageScope scope() const;
};

/** Turns what the monitor tells into journal rows: one row per minute (pings and
 *  gateway echoes that came back in it), one per outage with its scope, one
 *  per change of the public address, gateway and ping target. Each minute's
 *  rows go to the sink as one batch once the minute has ended. Times come from
 *  the monitor's clock. Interface thread only. */
class JournalRecorder : public QObject {
    Q_OBJECT
public:
    using BatchSink = std::function<void(JournalBatch batch)>;

    /** `clock` must outlive the recorder. `pollIntervalMs`: how often it looks
     *  whether a minute has ended without anything coming in; 0 leaves that to
     *  poll(). */
    JournalRecorder(platform::Clock &clock, BatchSink sink, int pollIntervalMs = 5000,
                    QObject *parent = nullptr);
    ~JournalRecorder() override;

    /** Listens to the monitor's notifier. */
    void follow(core::MonitorNotifier &notifier);
    /** Hands over the minute that has ended, if one has. */
    void poll();
    /** Stop path: hands over the current minute as far as it goes. An outage
     *  still open stays open; the next start closes it. */
    void finish();

    const std::optional<Outage> &openOutage() const { return open_; }

public slots:
    void onPing(const quovex::core::PingResult &result);
    void onGatewayEcho(const quovex::core::GatewayEcho &echo);
    void onConnectionChanged(bool online);
    void onTargetChanged(const QString &previous, const QString &current);
    void onPublicAddressChanged(const QString &previous, const QString &current);
    void onGatewayChanged(const QString &previous, const QString &current);

signals:
    /** An outage began; its scope is what the gateway has shown so far (often
     *  unknown at first: an unanswered echo takes its time-out to tell). */
    void outageStarted(const quovex::journal::Outage &outage);
    /** The scope of the outage still going on changed. */
    void outageUpdated(const quovex::journal::Outage &outage);
    void outageEnded(const quovex::journal::Outage &outage);

private:
    struct Sample {
        int32_t number = 0;
        qint64 sentAtMs = 0;
        bool answered = false;
        qint64 rttUs = 0;
    };

    qint64 now() const;
    /** Closes the open minute when `nowMs` lies in a later one. */
    void roll(qint64 nowMs);
    void handOver(qint64 nowMs);
    MinuteRow minuteRow() const;
    /** When the newest run of answered (or unanswered) pings began: the send
     *  time of its first ping; `fallback` when there is none. */
    qint64 runStart(bool answered, qint64 fallback) const;
    void noteChange(ChangeKind kind, const QString &previous, const QString &current);
    void updateScope();

    platform::Clock &clock_;
    BatchSink sink_;
    QTimer *timer_ = nullptr;

    qint64 minuteMs_ = -1; ///< the open minute; -1 before the first event
    std::vector<Sample> minuteSamples_;
    int gatewaySent_ = 0, gatewayAnswered_ = 0;
    std::deque<Sample> recent_; ///< the last results, in the order they came back
    std::deque<core::GatewayEcho> recentEchoes_;
    QString target_;
    bool online_ = false;
    bool gatewayWitnessed_ = false;
    std::optional<Outage> open_;
    /** When the last outage ended; a run of lost pings that began before it
     *  is part of it. */
    qint64 lastEndMs_ = 0;
    OutageEvidence evidence_;
    bool outageChanged_ = false;
    JournalBatch pending_;
};

} // namespace quovex::journal
