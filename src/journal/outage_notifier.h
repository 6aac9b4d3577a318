#pragma once

#include "journal/outage.h"
#include "platform/clock.h"
#include "platform/desktop_notifications.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

namespace quovex::journal {

/** A catalogue text of the current language, by key. */
using TextLookup = std::function<QString(const QString &key)>;

/** "45 s", "1 min 5 s", "2 h 3 min" in the current language; rounded to whole
 *  seconds, seconds left out from an hour on. */
QString durationText(qint64 ms, const TextLookup &text);

/** What the notifier asks of the rest of the program, each at the moment it
 *  needs the answer, so that changed settings count at once. */
struct OutageNotifierHooks {
    std::function<bool()> enabled; ///< the user wants notifications
    std::function<int()> delaySeconds; ///< how long an outage lasts before it is told
    std::function<bool()> inStartUp; ///< the monitor is still in its start phase
    TextLookup text;
    std::function<bool()> trayIconOn;
    /** The tray icon's message, used when the notification service fails. */
    std::function<void(const QString &title, const QString &body)> trayMessage;
};

/** Tells the user of outages through desktop notifications: one when an outage
 *  has lasted the set time, one when it ends, which replaces the first. When
 *  the outage's scope turns out otherwise after its start was told, the start
 *  is told again in place of the first (the gateway fell silent later). An
 *  outage that begins in the start phase or ends before the set time is not
 *  told at all. Without a notification service the tray icon's message stands
 *  in, when the tray icon is on. Interface thread only. */
class OutageNotifier : public QObject {
    Q_OBJECT
public:
    /** `service` may be null (tray messages only); it and `clock` must outlive
     *  this object. `checkIntervalMs`: how often a lasting outage is looked at. */
    OutageNotifier(platform::DesktopNotifications *service, platform::Clock &clock,
                   OutageNotifierHooks hooks, int checkIntervalMs = 1000,
                   QObject *parent = nullptr);
    ~OutageNotifier() override;

    /** Sends the start notification once the outage has lasted long enough. Runs
     *  from the notifier's own timer while an outage waits for it. */
    void check();

public slots:
    void onOutageStarted(const quovex::journal::Outage &outage);
    void onOutageUpdated(const quovex::journal::Outage &outage);
    void onOutageEnded(const quovex::journal::Outage &outage);

private:
    struct Episode;

    void sendStart(const std::shared_ptr<Episode> &episode);
    void sendEnd(const std::shared_ptr<Episode> &episode);
    /** Through the service, else the tray; `shown` gets the service's id. */
    void send(const platform::DesktopNotification &notification,
              std::function<void(std::optional<uint32_t> id)> shown);
    void toTray(const platform::DesktopNotification &notification);
    QString text(const char *key) const;

    platform::DesktopNotifications *service_;
    platform::Clock &clock_;
    OutageNotifierHooks hooks_;
    QTimer *timer_;
    std::shared_ptr<Episode> current_;
};

} // namespace quovex::journal
