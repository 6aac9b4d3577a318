#pragma once

#include "platform/clock.h"

#include <QByteArray>
#include <functional>
#include <mutex>

namespace quovex::platform {

/** The clock in MHz that /proc/cpuinfo gives for the first processor; 0 when it gives none. */
double mhzFromCpuinfo(const QByteArray &cpuinfo);
/** Clock in MHz from `ticks` counted over `mikrosekunden` of measured time;
 *  0 when no time passed. */
double clockRateFromTicks(uint64_t ticks, double microseconds);

/** Local time from UTC and the zone's offset, which is asked for once per
 *  minute of UTC time: zones change their offset only on whole minutes, and a
 *  new zone chosen by the user shows within the minute. Asking the C library
 *  each time costs a stat of /etc/localtime per reading. Any thread. */
class LocalTimeCache {
public:
    using OffsetSource = std::function<int(const QDateTime &utc)>; ///< seconds east of UTC
    explicit LocalTimeCache(OffsetSource offsetSource);
    QDateTime fromUtc(const QDateTime &utc);

private:
    OffsetSource offsetSource_;
    std::mutex mutex_;
    qint64 minute_ = -1;
    int offsetSeconds_ = 0;
};

/** Milliseconds from the monotonic clock, cut to 32 bits. */
class LinuxClock : public Clock {
public:
    LinuxClock();
    uint32_t nowMs() override;
    QDateTime now() override;
    /** Time-stamp counter over about 100 ms (divided by the time measured) on x86-64; elsewhere the processor's nominal
     *  clock as the system reports it; 2000 when nothing can be read. */
    double measureClockRate() override;

private:
    LocalTimeCache localTime_;
};

} // namespace quovex::platform
