#pragma once

#include "platform/clock.h"

#include <QByteArray>
#include <functional>
#include <mutex>

namespace quovex::platform {

/** The clock in MHz that /proc/cpuinfo gives for the first processor; 0 when it gives none. */
double mhzAusCpuinfo(const QByteArray &cpuinfo);
/** Clock in MHz from `ticks` counted over `mikrosekunden` of measured time;
 *  0 when no time passed. */
double taktAusMessung(uint64_t ticks, double mikrosekunden);

/** Local time from UTC and the zone's offset, which is asked for once per
 *  minute of UTC time: zones change their offset only on whole minutes, and a
 *  new zone chosen by the user shows within the minute. Asking the C library
 *  each time costs a stat of /etc/localtime per reading. Any thread. */
class Ortszeit {
public:
    using Versatz = std::function<int(const QDateTime &utc)>; ///< seconds east of UTC
    explicit Ortszeit(Versatz versatz);
    QDateTime aus(const QDateTime &utc);

private:
    Versatz versatz_;
    std::mutex mutex_;
    qint64 minute_ = -1;
    int sekunden_ = 0;
};

/** Milliseconds from the monotonic clock, cut to 32 bits. */
class LinuxClock : public Clock {
public:
    LinuxClock();
    uint32_t zeitMs() override;
    QDateTime now() override;
    /** Time-stamp counter over about 100 ms (divided by the time measured) on x86-64; elsewhere the processor's nominal
     *  clock as the system reports it; 2000 when nothing can be read. */
    double cpuTaktMessen() override;

private:
    Ortszeit ortszeit_;
};

} // namespace quovex::platform
