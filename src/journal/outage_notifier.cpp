#include "journal/outage_notifier.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <algorithm>

namespace quovex::journal {

namespace {

constexpr int kDefaultDelaySeconds = 10;

} // namespace

QString durationText(qint64 ms, const TextLookup &text)
{
    const qint64 total = (std::max<qint64>(ms, 0) + 500) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minutes = total % 3600 / 60;
    const qint64 seconds = total % 60;
    QStringList parts;
    if (hours > 0)
        parts << text(QStringLiteral("notification.hours")).arg(hours);
    if (minutes > 0)
        parts << text(QStringLiteral("notification.minutes")).arg(minutes);
    if (hours == 0 && (seconds > 0 || minutes == 0))
        parts << text(QStringLiteral("notification.seconds")).arg(seconds);
    return parts.join(QLatin1Char(' '));
}

/** One outage as the notifier follows it. Shared with the service's answer,
 *  which may come back after the outage has ended or a new one has begun. */
struct OutageNotifier::Episode {
    enum class Stage {
        Waiting, ///< not yet lasted the set time
        Sending, ///< the start notification's answer is out
        Shown, ///< the start was told (by the service or the tray)
        Silent, ///< never told: start phase, or switched off at the set time
    };
    Outage outage;
    uint32_t startedAtMs = 0;
    Stage stage = Stage::Waiting;
    uint32_t startId = 0; ///< the service's id for the start; 0 when it was not shown there
    std::optional<OutageScope> toldScope; ///< the scope the start notification named
    std::optional<Outage> ended;
};

OutageNotifier::OutageNotifier(platform::DesktopNotifications *service, platform::Clock &clock,
                               OutageNotifierHooks hooks, int checkIntervalMs, QObject *parent)
    : QObject(parent), service_(service), clock_(clock), hooks_(std::move(hooks)),
      timer_(new QTimer(this))
{
    timer_->setInterval(checkIntervalMs);
    connect(timer_, &QTimer::timeout, this, &OutageNotifier::check);
}

OutageNotifier::~OutageNotifier() = default;

void OutageNotifier::onOutageStarted(const Outage &outage)
{
    auto episode = std::make_shared<Episode>();
    episode->outage = outage;
    episode->startedAtMs = clock_.nowMs();
    if (hooks_.inStartUp && hooks_.inStartUp())
        episode->stage = Episode::Stage::Silent;
    current_ = episode;
    if (episode->stage == Episode::Stage::Waiting) {
        timer_->start();
        check(); // a delay of 0 s
    } else {
        timer_->stop();
    }
}

void OutageNotifier::onOutageUpdated(const Outage &outage)
{
    if (!current_ || current_->outage.startMs != outage.startMs)
        return;
    current_->outage = outage;
    // While the start's answer is out, the correction follows it.
    if (current_->stage == Episode::Stage::Shown && current_->toldScope != outage.scope)
        sendStart(current_);
}

void OutageNotifier::check()
{
    if (!current_ || current_->stage != Episode::Stage::Waiting) {
        timer_->stop();
        return;
    }
    const int delaySeconds
        = std::max(0, hooks_.delaySeconds ? hooks_.delaySeconds() : kDefaultDelaySeconds);
    if (qint64(platform::elapsedMs(clock_.nowMs(), current_->startedAtMs))
        < qint64(delaySeconds) * 1000)
        return;
    timer_->stop();
    if (hooks_.enabled && !hooks_.enabled()) {
        current_->stage = Episode::Stage::Silent;
        return;
    }
    sendStart(current_);
}

void OutageNotifier::onOutageEnded(const Outage &outage)
{
    // An outage left open by an earlier run was never told in this one.
    if (outage.closedAtRestart || !current_)
        return;
    const std::shared_ptr<Episode> episode = std::move(current_);
    current_.reset();
    timer_->stop();
    episode->ended = outage;
    // While the start's answer is out, the end follows it.
    if (episode->stage == Episode::Stage::Shown)
        sendEnd(episode);
}

void OutageNotifier::sendStart(const std::shared_ptr<Episode> &episode)
{
    platform::DesktopNotification notification;
    switch (episode->outage.scope) {
    case OutageScope::Internet:
        notification.summary = text("notification.lost_internet");
        notification.body = text("notification.lost_internet_body");
        break;
    case OutageScope::Local:
        notification.summary = text("notification.lost_local");
        notification.body = text("notification.lost_local_body");
        break;
    case OutageScope::Unknown:
        notification.summary = text("notification.lost_unknown");
        notification.body = text("notification.lost_unknown_body");
        break;
    }
    notification.replacesId = episode->startId;
    episode->toldScope = episode->outage.scope;
    episode->stage = Episode::Stage::Sending;
    QPointer<OutageNotifier> self(this);
    send(notification, [self, episode](std::optional<uint32_t> id) {
        episode->startId = id.value_or(0);
        episode->stage = Episode::Stage::Shown;
        if (!self)
            return;
        if (episode->ended)
            self->sendEnd(episode);
        else if (episode->toldScope != episode->outage.scope && episode == self->current_)
            self->sendStart(episode);
    });
}

void OutageNotifier::sendEnd(const std::shared_ptr<Episode> &episode)
{
    if (hooks_.enabled && !hooks_.enabled())
        return;
    const Outage &outage = *episode->ended;
    const qint64 lastedMs = outage.endMs
                                ? *outage.endMs - outage.startMs
                                : qint64(platform::elapsedMs(clock_.nowMs(), episode->startedAtMs));
    platform::DesktopNotification notification;
    notification.summary = text("notification.back");
    notification.body
        = text("notification.back_body").arg(durationText(lastedMs, [this](const QString &key) {
              return hooks_.text ? hooks_.text(key) : QString();
          }));
    notification.replacesId = episode->startId;
    send(notification, [](std::optional<uint32_t>) {});
}

void OutageNotifier::send(const platform::DesktopNotification &notification,
                          std::function<void(std::optional<uint32_t> id)> shown)
{
    if (!service_) {
        toTray(notification);
        shown(std::nullopt);
        return;
    }
    QPointer<OutageNotifier> self(this);
    service_->notify(notification, [self, notification, shown](std::optional<uint32_t> id) {
        if (!self)
            return;
        if (!id)
            self->toTray(notification);
        shown(id);
    });
}

void OutageNotifier::toTray(const platform::DesktopNotification &notification)
{
    if (hooks_.trayIconOn && hooks_.trayIconOn() && hooks_.trayMessage)
        hooks_.trayMessage(notification.summary, notification.body);
}

QString OutageNotifier::text(const char *key) const
{
    return hooks_.text ? hooks_.text(QString::fromLatin1(key)) : QString();
}

} // namespace quovex::journal
