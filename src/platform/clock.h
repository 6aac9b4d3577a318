#pragma once

#include <QDateTime>
#include <cstdint>

namespace quovex::platform {

/** The program's time sources; tests substitute a clock they advance by hand. */
class Clock {
public:
    virtual ~Clock() = default;
    /** Milliseconds from an arbitrary origin; wraps after 2^32 ms. Any thread. */
    virtual uint32_t nowMs() = 0;
    /** Local date and time, for the texts and "since" times the displays show. */
    virtual QDateTime now() = 0;
    /** Processor clock in MHz, measured over about 100 ms; never 0. */
    virtual double measureClockRate() = 0;
};

/** Elapsed milliseconds between two readings of nowMs(), correct across the wrap. */
inline uint32_t elapsedMs(uint32_t later, uint32_t earlier)
{
    return later - earlier;
}

} // namespace quovex::platform
