#pragma once

#include "core/guarded.h"
#include "core/ping_result.h"
#include "probes/icmp.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace quovex::platform {
class Clock;
class Workers;
} // namespace quovex::platform

namespace quovex::testing {
struct StateBuilder;
}

namespace quovex::core {

/** What one ping goes to, copied from the ping target when it is launched. */
struct PingRequest {
    QString address; ///< the address pinged, may still be a name
    QString target; ///< the target as the user typed it; empty for the default
    QString hostName;
    bool isDefault = false;
    bool fromRouteTrace = false;
    uint32_t changeCount = 0; ///< the ping target's change count at launch
};

/** Launches the pings, keeps the results handed back until the cycle takes them,
 *  and the history they are merged into. Interface thread only, except
 *  deliver(), which takes its lock. */
class PingScheduler {
public:
    /** Hands a finished ping back to whoever owns the scheduler, with the
     *  ping target's change count at launch. Interface thread. */
    using Delivery = std::function<void(PingResult result, uint32_t changeCount)>;

    PingScheduler(platform::Clock &clock, platform::Workers &workers);

    /** Starts over: nothing in flight, the numbers from 1 again. */
    void reset();
    /** The next ping is due at once. */
    void clearSchedule() { lastPingAt_ = 0; }
    /** Whether `intervalMs` has passed since the last launch. */
    bool due(uint32_t now, int intervalMs) const;
    /** Launches one ping. An echo to an address that needs no lookup is sent
     *  here without a worker (unless `beep` asks for its answer at once); only
     *  one ping at a time may wait for a name server. */
    void launch(const PingRequest &request, const probes::Icmp &icmp, bool beep, Delivery delivery);
    /** Takes in the answers to echoes sent without a worker. */
    void collect();
    /** Stop path: answers still out are no longer taken in. */
    void dropPending() { pendingEchoes_.clear(); }
    /** A launched ping has handed back. */
    void finished() { --inFlight_; }
    /** Puts a result into the inbox the next cycle reads. Any thread. */
    void deliver(const PingResult &result);
    /** Moves the inbox into the cycle's new results. */
    void takeNewResults();
    /** Merges the cycle's new results into the history (newest at the top). */
    void mergeNewResults();

    const PingBuffer &newResults() const { return newResults_; }
    const PingResult &newest() const { return newResults_[kInboxSize - 1]; }
    const PingHistory &history() const { return history_; }
    /** Echoes sent without a worker whose answer is not yet taken in. */
    int pendingEchoCount() const { return int(pendingEchoes_.size()); }
    /** Pings launched and not yet handed back. */
    int inFlight() const { return inFlight_; }
    /** The number of the last ping launched. */
    int32_t lastNumber() const { return pingNumber_; }
    /** The ping log's mark: results up to this number are written. */
    int32_t lastLogged() const { return lastLoggedNumber_; }
    void markLogged(int32_t number) { lastLoggedNumber_ = number; }

private:
    friend struct quovex::testing::StateBuilder;

    platform::Clock &clock_;
    platform::Workers &workers_;
    uint32_t lastPingAt_ = 0;
    int32_t pingNumber_ = 0;
    int inFlight_ = 0;
    /** A ping worker that looks up a name has not yet handed back. */
    bool lookupPending_ = false;
    /** Echoes on their way: each looks for its answer, hands it back and says
     *  true once it is done. */
    std::vector<std::function<bool()>> pendingEchoes_;
    Guarded<PingBuffer> inbox_;
    PingBuffer newResults_{};
    PingHistory history_{};
    int32_t lastLoggedNumber_ = 0;
};

/** Text form of a result's time stamp. */
QString timeText(const QDateTime &dateTime);

} // namespace quovex::core
