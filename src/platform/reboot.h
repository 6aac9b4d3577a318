#pragma once

#include <QString>
#include <functional>

namespace quovex::platform {

/** Asks the operating system to restart the computer. */
class Reboot {
public:
    /** ok: the system took the request; otherwise `fehler` holds its reason. */
    using Answer = std::function<void(bool ok, const QString &error)>;
    virtual ~Reboot() = default;
    /** Sends one restart request and lets the system ask the user for consent
     *  where its policy wants that. Returns at once; `antwort` runs later on the
     *  interface thread (never inside this call), unless the service is
     *  destroyed first. */
    virtual void requestRestart(Answer answer) = 0;
};

} // namespace quovex::platform
