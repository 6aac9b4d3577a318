#pragma once

#include "core/elapsed.h"
#include "core/guarded.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace quovex::core {

/** The route trace waits 1 min after a trace that chose no hop, doubling up to 1 h. */
inline constexpr int kRouteTraceRetryStartMs = 60000;
inline constexpr int kRouteTraceRetryMaxMs = 3600000;

/** When the next route trace may start: one at a time, and after traces that
 *  chose no hop only when the back-off has passed. The trace's worker reports
 *  its end, so every member may be used from any thread. */
class RouteTraceSchedule {
public:
    /** Whether the back-off lets a new trace start at `now`. */
    bool due(uint32_t now) const
    {
        auto b = backOff_.lock();
        return b->failedTraces == 0 || reached(now, b->nextTraceAt);
    }
    bool running() const { return running_; }
    void started() { running_ = true; }
    void finished() { running_ = false; }
    /** A hop was chosen: the next failure waits the shortest time again. */
    void succeeded() { backOff_.lock()->failedTraces = 0; }
    /** A trace chose no hop at `now`. Routers that never answer "time exceeded"
     *  would otherwise be traced forever. */
    void failed(uint32_t now)
    {
        auto b = backOff_.lock();
        if (b->failedTraces < 30)
            ++b->failedTraces;
        const int64_t delay = std::min<int64_t>(
            int64_t(kRouteTraceRetryStartMs) << (b->failedTraces - 1), kRouteTraceRetryMaxMs);
        b->nextTraceAt = now + uint32_t(delay);
    }
    /** The connection was lost: a new connection may have a new route, traced
     *  without waiting. */
    void reset() { backOff_.lock()->failedTraces = 0; }

private:
    struct BackOff {
        int failedTraces = 0;
        uint32_t nextTraceAt = 0; ///< no new trace before this (nowMs) while failedTraces > 0
    };
    std::atomic<bool> running_ = false;
    Guarded<BackOff> backOff_;
};

} // namespace quovex::core
