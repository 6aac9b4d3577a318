#pragma once

#include "platform/reboot.h"

#include <QObject>

namespace quovex::platform {

/** Restart through systemd-logind: org.freedesktop.login1.Manager.Reboot with
 *  interactive = true on the system bus, so that polkit decides and may ask the
 *  user. The bus is the one DBUS_SYSTEM_BUS_ADDRESS names, if set. */
class LogindReboot : public QObject, public Reboot {
    Q_OBJECT
public:
    /** `answerTimeoutMs`: how long a request may wait for the user's consent. */
    explicit LogindReboot(int answerTimeoutMs = 10 * 60 * 1000, QObject *parent = nullptr);
    void requestRestart(Answer answer) override;

private:
    int answerTimeoutMs_;
};

} // namespace quovex::platform
