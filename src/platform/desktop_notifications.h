#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace quovex::platform {

/** One message for the desktop's notification area. */
struct DesktopNotification {
    enum class Urgency : uint8_t { Low = 0, Normal = 1, Critical = 2 };

    QString summary;
    QString body;
    /** 0: a new notification; otherwise the id of an earlier one that this
     *  replaces in place. */
    uint32_t replacesId = 0;
    Urgency urgency = Urgency::Normal;
};

/** Pop-up messages through the desktop's notification service. */
class DesktopNotifications {
public:
    /** The id the service gave the notification, empty when it was not shown. */
    using Shown = std::function<void(std::optional<uint32_t> id)>;
    virtual ~DesktopNotifications() = default;
    /** Whether a notification service can be reached right now; a quick question
     *  to the bus, never to the service itself. True does not promise that a
     *  later notify() succeeds. */
    virtual bool available() = 0;
    /** Sends one notification and returns at once; `shown` runs later on the
     *  interface thread (never inside this call, exactly once), unless the
     *  service object is destroyed first. */
    virtual void notify(const DesktopNotification &notification, Shown shown) = 0;
};

} // namespace quovex::platform
