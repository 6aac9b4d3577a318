#include "core/connection_state.h"

#include "platform/echo.h"

namespace quovex::core {

namespace {
constexpr int kMaxCount = 99;
}

void ConnectionState::reset(const QDateTime &now)
{
    isOnline_ = isOffline_ = false;
    wasOnline_ = false;
    offlineSince_ = now;
    onlineCount_ = offlineCount_ = 0;
}

Transition ConnectionState::evaluate(const PingResult &newest, const QDateTime &now)
{
    wasOnline_ = isOnline_;
    wasOffline_ = isOffline_;
    if (newest.number <= 1)
        return Transition::None;

    const int r = newest.rtt;
    // An answered echo is online however fast it came back; rtt 0 means "under 1 ms".
    const bool answered = r == 0 && newest.status == platform::echo_status::Success;
    if ((r > 0 && r < 5000) || answered) {
        isOnline_ = true;
        isOffline_ = false;
    } else if (r <= 0) {
        onlineCount_ = 0;
        isOffline_ = true;
        isOnline_ = false;
    }

    if (isOnline_ && !wasOnline_) {
        onlineSince_ = now;
        return Transition::CameOnline;
    }
    if (isOnline_ && wasOnline_) {
        offlineCount_ = 0;
        if (onlineCount_ < kMaxCount)
            ++onlineCount_;
        return Transition::StayedOnline;
    }
    if (!isOnline_ && wasOnline_) {
        offlineSince_ = now;
        return Transition::WentOffline;
    }
    if (isOffline_ && wasOffline_) {
        if (offlineCount_ < kMaxCount)
            ++offlineCount_;
        onlineCount_ = 0;
        return Transition::StayedOffline;
    }
    return Transition::NoChange;
}

} // namespace quovex::core
