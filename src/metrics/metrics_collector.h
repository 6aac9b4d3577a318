#pragma once

#include "core/gateway_witness.h"
#include "core/ping_result.h"
#include "journal/outage.h"
#include "metrics/metrics_snapshot.h"

#include <QObject>
#include <memory>

namespace quovex::core {
class MonitorNotifier;
}
namespace quovex::platform {
class Clock;
}
namespace quovex::journal {
class JournalRecorder;
}

namespace quovex::metrics {

/** Follows what the monitor tells and keeps the figures of the exports. Its
 *  outages come from a journal recorder of its own, so they are there whether
 *  the connection journal is kept or not. After every change the snapshot is
 *  published to holder(), where other threads read it. Interface thread only,
 *  apart from the holder. */
class MetricsCollector : public QObject {
    Q_OBJECT
public:
    /** `clock` must outlive the collector; `version` is shown by quovex_build_info. */
    MetricsCollector(platform::Clock &clock, const QString &version, QObject *parent = nullptr);
    ~MetricsCollector() override;

    void follow(core::MonitorNotifier &notifier);

    const MetricsSnapshot &snapshot() const { return snapshot_; }
    /** The last published snapshot; it lives as long as any holder of the pointer. */
    std::shared_ptr<SnapshotHolder> holder() const { return holder_; }

public slots:
    void onPing(const quovex::core::PingResult &result);
    void onGatewayEcho(const quovex::core::GatewayEcho &echo);
    void onConnectionChanged(bool online);
    void onTargetChanged(const QString &previous, const QString &current);
    void onPublicAddressChanged(const QString &previous, const QString &current);
    void onGatewayChanged(const QString &previous, const QString &current);

signals:
    /** quovex_up changed (the snapshot is published already). */
    void upChanged(bool up);

private:
    void onOutageEnded(const journal::Outage &outage);
    void publish();

    MetricsSnapshot snapshot_;
    std::shared_ptr<SnapshotHolder> holder_;
    std::unique_ptr<journal::JournalRecorder> outages_;
};

} // namespace quovex::metrics
