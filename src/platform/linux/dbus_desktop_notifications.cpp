/*
 * Shows desktop notifications through Notify calls on the session bus and hands the caller's
 * callback either the id the service returned or nullopt when that failed. The availability check
 * blocks while it questions the bus daemon; showing a notification does not wait for the service.
 * Neither needs the other to have run first, since each fetches the session bus and checks the
 * connection itself.
 */
#include "platform/linux/dbus_desktop_notifications.h"

#include "diagnostics/trace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace quovex::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

/** One call to the bus daemon itself, which answers at once unless it is gone. */
QDBusMessage askBus(const QDBusConnection &bus, const QString &method, const QVariantList &args,
                    int timeoutMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(args);
    // A timeout or failure comes back as an error message rather than a reply, so callers test the
    // type before they read the arguments.
    return bus.call(call, QDBus::Block, timeoutMs);
}

} // namespace

DbusDesktopNotifications::DbusDesktopNotifications(QString desktopId, int callTimeoutMs,
                                                   QObject *parent)
    : QObject(parent), desktopId_(std::move(desktopId)), callTimeoutMs_(callTimeoutMs)
{}

// Makes up to two blocking calls, each with its own callTimeoutMs_, so with 5000 it can take 10
// seconds at worst.
bool DbusDesktopNotifications::available()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage owned
        = askBus(bus, QStringLiteral("NameHasOwner"), {kService}, callTimeoutMs_);
    if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool())
        return true;
    // A service the bus starts on the first call counts as there.
    const QDBusMessage activatable
        = askBus(bus, QStringLiteral("ListActivatableNames"), {}, callTimeoutMs_);
    return activatable.type() == QDBusMessage::ReplyMessage
           && activatable.arguments().value(0).toStringList().contains(kService);
}

void DbusDesktopNotifications::notify(const DesktopNotification &notification, Shown shown)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Answered from the event loop, as promised, not inside this call.
        QTimer::singleShot(0, this, [shown] { shown(std::nullopt); });
        return;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                         kService, QStringLiteral("Notify"));
    // The service expects urgency as a D-Bus byte; without the uchar cast it would travel as
    // another type.
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(notification.urgency))},
        {QStringLiteral("desktop-entry"), desktopId_},
    };
    // Order and C++ types here set the call's D-Bus signature, susssasa{sv}i, so the casts to uint
    // and int matter.
    call << QStringLiteral("Quovex") << uint(notification.replacesId) << desktopId_
         << notification.summary << notification.body << QStringList() << hints
         << int(-1); // the service's own display time
    // Being a child of this object, the watcher dies with it, and then the callback is not run.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [shown](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<uint> reply = *w;
        // The watcher is still emitting its signal here, so it can only be deleted later.
        w->deleteLater();
        // A call that timed out lands here too, as does a reply that holds no uint.
        if (reply.isError()) {
            trace(QStringLiteral("Notification not shown: %1: %2")
                      .arg(reply.error().name(), reply.error().message()),
                  diagnostics::Channel::None);
            shown(std::nullopt);
        } else {
            shown(uint32_t(reply.value()));
        }
    });
}

} // namespace quovex::platform
