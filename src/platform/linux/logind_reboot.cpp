/*
 * Asks logind over the system bus to reboot and passes the outcome to the caller's callback. The
 * request returns at once; the answer comes later through the event loop, so the thread of this
 * object needs a running one. Each request has its own watcher, so several can be pending.
 */
#include "platform/linux/logind_reboot.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace quovex::platform {

LogindReboot::LogindReboot(int answerTimeoutMs, QObject *parent)
    : QObject(parent), answerTimeoutMs_(answerTimeoutMs)
{}

void LogindReboot::requestRestart(Answer answer)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        const QString error = bus.lastError().message().isEmpty() ? QStringLiteral("no system bus")
                                                                  : bus.lastError().message();
        // Answered from the event loop, as promised, not inside this call.
        QTimer::singleShot(0, this, [answer, error] { answer(false, error); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Reboot"));
    call << true;
    // Watcher and connection both belong to this object: if it is destroyed first, the callback is
    // never called. A timeout arrives as an error reply.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerTimeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answer](QDBusPendingCallWatcher *w) {
                QDBusPendingReply<> reply = *w;
                // Deleted later because the watcher is still emitting its signal here.
                w->deleteLater();
                if (reply.isError())
                    answer(false,
                           reply.error().name() + QStringLiteral(": ") + reply.error().message());
                else
                    answer(true, QString());
            });
}

} // namespace quovex::platform
