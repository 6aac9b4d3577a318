#include "platform/linux/logind_reboot.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace quovex::platform {

LogindReboot::LogindReboot(int antwortZeitMs, QObject *parent)
    : QObject(parent), antwortZeitMs_(antwortZeitMs)
{
}

void LogindReboot::neustartAnfordern(Antwort antwort)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        const QString fehler = bus.lastError().message().isEmpty()
            ? QStringLiteral("no system bus")
            : bus.lastError().message();
        // Answered from the event loop, as promised, not inside this call.
        QTimer::singleShot(0, this, [antwort, fehler] { antwort(false, fehler); });
        return;
    }
    QDBusMessage aufruf = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Reboot"));
    aufruf << true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(aufruf, antwortZeitMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [antwort](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<> reply = *w;
        w->deleteLater();
        if (reply.isError())
            antwort(false, reply.error().name() + QStringLiteral(": ") + reply.error().message());
        else
            antwort(true, QString());
    });
}

} // namespace quovex::platform
