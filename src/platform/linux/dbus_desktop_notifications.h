#pragma once

#include "platform/desktop_notifications.h"

#include <QObject>

namespace quovex::platform {

/** Notifications through org.freedesktop.Notifications on the session bus (the
 *  one DBUS_SESSION_BUS_ADDRESS names). Calls are asynchronous: a slow or hung
 *  service never holds up the interface thread. Interface thread only. */
class DbusDesktopNotifications : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    /** `desktopId`: the desktop entry's name, also used as the icon name;
     *  `callTimeoutMs`: how long a call may wait for the service or the bus. */
    explicit DbusDesktopNotifications(QString desktopId, int callTimeoutMs = 5000,
                                      QObject *parent = nullptr);
    bool available() override;
    void notify(const DesktopNotification &notification, Shown shown) override;

private:
    QString desktopId_;
    int callTimeoutMs_;
};

} // namespace quovex::platform
