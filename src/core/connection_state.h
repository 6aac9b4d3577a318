#pragma once

#include "core/ping_result.h"

#include <QDateTime>

namespace quovex::testing {
struct StateBuilder;
}

namespace quovex::core {

/** What one evaluation of the newest result did to the connection state. */
enum class Transition {
    None, ///< no result to judge yet
    CameOnline,
    StayedOnline,
    WentOffline,
    StayedOffline,
    /** Nothing to react to: no verdict yet, or the first verdict after the
     *  start is offline. */
    NoChange,
};

/** Whether the connection is up, since when, and how many cycles in a row it has
 *  been so. Interface thread only. */
class ConnectionState {
public:
    /** Judges the newest result of the cycle: an answer under 5 s (or one under
     *  a millisecond with status Success) is online, a failed echo offline; slower
     *  answers leave the state as it was. The counters stop at 99. */
    Transition evaluate(const PingResult &newest, const QDateTime &now);
    /** Neither online nor offline; offline since `now`. */
    void reset(const QDateTime &now);
    /** The restart's countdown starts the offline time again. */
    void restartOfflineClock(const QDateTime &now) { offlineSince_ = now; }

    bool isOnline() const { return isOnline_; }
    bool isOffline() const { return isOffline_; }
    bool wasOnline() const { return wasOnline_; }
    bool wasOffline() const { return wasOffline_; }
    /** Offline now, online (or undecided) the cycle before. */
    bool justWentOffline() const { return isOffline_ && !wasOffline_; }
    int onlineCount() const { return onlineCount_; }
    int offlineCount() const { return offlineCount_; }
    QDateTime onlineSince() const { return onlineSince_; }
    QDateTime offlineSince() const { return offlineSince_; }

private:
    friend struct quovex::testing::StateBuilder;

    bool isOnline_ = false;
    bool isOffline_ = false;
    bool wasOnline_ = false;
    bool wasOffline_ = false;
    int onlineCount_ = 0;
    int offlineCount_ = 0;
    QDateTime onlineSince_;
    QDateTime offlineSince_;
};

} // namespace quovex::core
