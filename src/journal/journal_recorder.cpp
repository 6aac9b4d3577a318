#include "journal/journal_recorder.h"

#include "core/monitor_notifier.h"
#include "platform/clock.h"

#include <QTimer>
#include <algorithm>
#include <cstdlib>

namespace quovex::journal {

namespace {

/** Results and gateway echoes kept to find where a run began. */
constexpr size_t kRecentCount = 64;

template <typename T>
void keepRecent(std::deque<T> &list, T item)
{
    list.push_back(std::move(item));
    if (list.size() > kRecentCount)
        list.pop_front();
}

qint64 roundedDivision(qint64 sum, qint64 count)
{
    return (sum + count / 2) / count;
}

} // namespace

std::optional<qint64> jitterUs(const std::vector<qint64> &rttsInOrder)
{
    if (rttsInOrder.size() < 2)
        return std::nullopt;
    qint64 sum = 0;
    for (size_t i = 1; i < rttsInOrder.size(); ++i)
        sum += std::llabs(rttsInOrder[i] - rttsInOrder[i - 1]);
    return roundedDivision(sum, qint64(rttsInOrder.size() - 1));
}

void OutageEvidence::add(const core::GatewayEcho &echo)
{
    if (!echo.routePresent)
        routeGone = true;
    else if (echo.sent && echo.answered)
        gatewayAnswered = true;
    else if (echo.sent)
        gatewaySilent = true;
}

OutageScope OutageEvidence::scope() const
{
    if (routeGone)
        return OutageScope::Local;
    // Silence means something only from a gateway that answers echoes at all.
    if (gatewaySilent && (gatewayWitnessed || gatewayAnswered))
        return OutageScope::Local;
    if (gatewayAnswered)
        return OutageScope::Internet;
    return OutageScope::Unknown;
}

JournalRecorder::JournalRecorder(platform::Clock &clock, BatchSink sink, int pollIntervalMs,
                                 QObject *parent)
    : QObject(parent), clock_(clock), sink_(std::move(sink))
{
    if (pollIntervalMs > 0) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, &JournalRecorder::poll);
        timer_->start(pollIntervalMs);
    }
}

JournalRecorder::~JournalRecorder() = default;

void JournalRecorder::follow(core::MonitorNotifier &notifier)
{
    using N = core::MonitorNotifier;
    connect(&notifier, &N::pingRecorded, this, &JournalRecorder::onPing);
    connect(&notifier, &N::gatewayEchoed, this, &JournalRecorder::onGatewayEcho);
    connect(&notifier, &N::connectionChanged, this, &JournalRecorder::onConnectionChanged);
    connect(&notifier, &N::targetChanged, this, &JournalRecorder::onTargetChanged);
    connect(&notifier, &N::publicAddressChanged, this, &JournalRecorder::onPublicAddressChanged);
    connect(&notifier, &N::gatewayChanged, this, &JournalRecorder::onGatewayChanged);
}

qint64 JournalRecorder::now() const
{
    return clock_.now().toMSecsSinceEpoch();
}

void JournalRecorder::poll()
{
    roll(now());
}

void JournalRecorder::finish()
{
    if (minuteMs_ >= 0)
        handOver(now());
}

void JournalRecorder::roll(qint64 nowMs)
{
    const qint64 minute = nowMs - nowMs % kMinuteMs;
    if (minuteMs_ == minute)
        return;
    // A clock set back starts a new minute too; its row merges with the stored one.
    if (minuteMs_ >= 0)
        handOver(nowMs);
    minuteMs_ = minute;
}

void JournalRecorder::handOver(qint64 nowMs)
{
    JournalBatch batch = std::move(pending_);
    pending_ = JournalBatch{};
    if (!minuteSamples_.empty() || gatewaySent_ > 0)
        batch.minutes.push_back(minuteRow());
    if (open_ && outageChanged_)
        batch.outages.push_back(*open_);
    outageChanged_ = false;
    minuteSamples_.clear();
    gatewaySent_ = gatewayAnswered_ = 0;
    if (batch.empty())
        return;
    batch.heartbeatMs = nowMs;
    if (sink_)
        sink_(std::move(batch));
}

MinuteRow JournalRecorder::minuteRow() const
{
    std::vector<Sample> samples = minuteSamples_;
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample &a, const Sample &b) { return a.number < b.number; });
    MinuteRow row;
    row.minuteMs = minuteMs_;
    row.target = target_;
    row.sent = int(samples.size());
    row.gatewaySent = gatewaySent_;
    row.gatewayAnswered = gatewayAnswered_;
    std::vector<qint64> rtts;
    for (const Sample &s : samples)
        if (s.answered)
            rtts.push_back(s.rttUs);
    row.answered = int(rtts.size());
    if (!rtts.empty()) {
        qint64 sum = 0;
        for (qint64 rtt : rtts)
            sum += rtt;
        row.minRttUs = *std::min_element(rtts.begin(), rtts.end());
        row.maxRttUs = *std::max_element(rtts.begin(), rtts.end());
        row.avgRttUs = roundedDivision(sum, qint64(rtts.size()));
    }
    row.jitterUs = jitterUs(rtts);
    return row;
}

void JournalRecorder::onPing(const core::PingResult &result)
{
    const qint64 nowMs = now();
    roll(nowMs);
    Sample s;
    s.number = result.number;
    s.sentAtMs = result.sentAtMs > 0 ? result.sentAtMs : nowMs;
    s.answered = core::isAnswered(result);
    if (s.answered)
        s.rttUs = core::answeredRttUs(result);
    minuteSamples_.push_back(s);
    keepRecent(recent_, s);
}

qint64 JournalRecorder::runStart(bool answered, qint64 fallback) const
{
    if (recent_.empty() || recent_.back().answered != answered)
        return fallback;
    // The run is counted in the order the pings were sent, up to the newest.
    std::vector<Sample> sorted(recent_.begin(), recent_.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Sample &a, const Sample &b) { return a.number < b.number; });
    const int32_t newest = recent_.back().number;
    auto it = std::find_if(sorted.rbegin(), sorted.rend(),
                           [newest](const Sample &s) { return s.number == newest; });
    qint64 start = it->sentAtMs;
    for (; it != sorted.rend() && it->answered == answered; ++it)
        start = it->sentAtMs;
    return start;
}

void JournalRecorder::onConnectionChanged(bool online)
{
    const qint64 nowMs = now();
    roll(nowMs);
    online_ = online;
    if (!online && !open_) {
        // The late result of a ping lost before the last outage ended turns
        // the state offline once more: that run of lost pings is recorded.
        const qint64 startMs = runStart(false, nowMs);
        if (startMs < lastEndMs_)
            return;
        Outage outage;
        outage.startMs = startMs;
        outage.target = target_;
        evidence_ = OutageEvidence{};
        evidence_.gatewayWitnessed = gatewayWitnessed_;
        // Echoes sent since the first lost ping already tell where it lies.
        for (const core::GatewayEcho &echo : recentEchoes_)
            if (echo.sentAtMs >= outage.startMs)
                evidence_.add(echo);
        outage.scope = evidence_.scope();
        open_ = outage;
        outageChanged_ = true;
        emit outageStarted(*open_);
    } else if (online && open_) {
        Outage outage = *open_;
        outage.endMs = std::max(outage.startMs, runStart(true, nowMs));
        outage.scope = evidence_.scope();
        open_.reset();
        lastEndMs_ = *outage.endMs;
        outageChanged_ = false;
        pending_.outages.push_back(outage);
        emit outageEnded(outage);
    }
}

void JournalRecorder::onGatewayEcho(const core::GatewayEcho &echo)
{
    roll(now());
    if (echo.sent) {
        ++gatewaySent_;
        if (echo.answered)
            ++gatewayAnswered_;
    }
    if (echo.answered && online_)
        gatewayWitnessed_ = true;
    keepRecent(recentEchoes_, echo);
    if (open_ && echo.sentAtMs >= open_->startMs) {
        evidence_.add(echo);
        updateScope();
    }
}

void JournalRecorder::updateScope()
{
    const OutageScope scope = evidence_.scope();
    if (scope != open_->scope) {
        open_->scope = scope;
        outageChanged_ = true;
        emit outageUpdated(*open_);
    }
}

void JournalRecorder::noteChange(ChangeKind kind, const QString &previous, const QString &current)
{
    const qint64 nowMs = now();
    roll(nowMs);
    pending_.changes.push_back(Change{nowMs, kind, previous, current});
}

void JournalRecorder::onTargetChanged(const QString &previous, const QString &current)
{
    noteChange(ChangeKind::Target, previous, current);
    target_ = current;
}

void JournalRecorder::onPublicAddressChanged(const QString &previous, const QString &current)
{
    noteChange(ChangeKind::PublicAddress, previous, current);
}

void JournalRecorder::onGatewayChanged(const QString &previous, const QString &current)
{
    // Another gateway has yet to show that it answers echoes.
    gatewayWitnessed_ = false;
    noteChange(ChangeKind::Gateway, previous, current);
}

} // namespace quovex::journal
