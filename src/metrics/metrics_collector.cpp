#include "metrics/metrics_collector.h"

#include "core/monitor_notifier.h"
#include "journal/journal_recorder.h"

#include <algorithm>

namespace quovex::metrics {

MetricsCollector::MetricsCollector(platform::Clock &clock, const QString &version, QObject *parent)
    : QObject(parent), holder_(std::make_shared<SnapshotHolder>())
{
    snapshot_.version = version;
    // Only the outages are wanted; minutes are never handed over, so no poll
    // timer, and the batches go nowhere.
    outages_ = std::make_unique<journal::JournalRecorder>(
        clock, [](journal::JournalBatch) {}, 0);
    connect(outages_.get(), &journal::JournalRecorder::outageEnded, this,
            &MetricsCollector::onOutageEnded);
    publish();
}

MetricsCollector::~MetricsCollector() = default;

void MetricsCollector::follow(core::MonitorNotifier &notifier)
{
    using N = core::MonitorNotifier;
    // The recorder first: a connection change that ends an outage is counted
    // in the same snapshot as the change of quovex_up.
    outages_->follow(notifier);
    connect(&notifier, &N::pingRecorded, this, &MetricsCollector::onPing);
    connect(&notifier, &N::gatewayEchoed, this, &MetricsCollector::onGatewayEcho);
    connect(&notifier, &N::connectionChanged, this, &MetricsCollector::onConnectionChanged);
    connect(&notifier, &N::targetChanged, this, &MetricsCollector::onTargetChanged);
    connect(&notifier, &N::publicAddressChanged, this, &MetricsCollector::onPublicAddressChanged);
    connect(&notifier, &N::gatewayChanged, this, &MetricsCollector::onGatewayChanged);
}

void MetricsCollector::publish()
{
    *holder_->lock() = snapshot_;
}

void MetricsCollector::onPing(const core::PingResult &result)
{
    ++snapshot_.echoRequests;
    if (core::isAnswered(result)) {
        ++snapshot_.echoReplies;
        const qint64 rttUs = core::answeredRttUs(result);
        snapshot_.rtt.observe(rttUs);
        snapshot_.lastRttUs = rttUs;
    }
    publish();
}

void MetricsCollector::onGatewayEcho(const core::GatewayEcho &echo)
{
    if (echo.gateway.isEmpty())
        return;
    // A route that is gone sends no echo: the gateway cannot be reached.
    snapshot_.gatewayUp = echo.sent && echo.answered;
    publish();
}

void MetricsCollector::onConnectionChanged(bool online)
{
    const bool changed = snapshot_.up != online;
    snapshot_.up = online;
    publish();
    if (changed)
        emit upChanged(online);
}

void MetricsCollector::onTargetChanged(const QString &, const QString &current)
{
    snapshot_.target = current;
    publish();
}

void MetricsCollector::onPublicAddressChanged(const QString &, const QString &current)
{
    snapshot_.publicAddress = current;
    publish();
}

void MetricsCollector::onGatewayChanged(const QString &, const QString &)
{
    // What the last gateway answered says nothing of the new one.
    snapshot_.gatewayUp.reset();
    publish();
}

void MetricsCollector::onOutageEnded(const journal::Outage &outage)
{
    OutageTotals &totals = snapshot_.outagesOf(outage.scope);
    ++totals.count;
    totals.ms += std::max<qint64>(0, outage.endMs.value_or(outage.startMs) - outage.startMs);
    publish();
}

} // namespace quovex::metrics
