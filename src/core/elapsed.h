#pragma once

#include "platform/clock.h"

#include <cstdint>

namespace quovex::core {

/** Elapsed time since `earlier` compared with an interval that may be negative
 *  (a negative interval counts as passed). */
inline bool elapsedMoreThan(uint32_t now, uint32_t earlier, int64_t interval)
{
    return int64_t(platform::elapsedMs(now, earlier)) > interval;
}

/** The same for readings kept as floating-point numbers. */
inline bool elapsedMoreThan(uint32_t now, double earlier, int64_t interval)
{
    return elapsedMoreThan(now, uint32_t(int64_t(earlier)), interval);
}

/** Whether the wrapping millisecond reading `now` has reached `deadline`. */
inline bool reached(uint32_t now, uint32_t deadline)
{
    return int32_t(now - deadline) >= 0;
}

} // namespace quovex::core
