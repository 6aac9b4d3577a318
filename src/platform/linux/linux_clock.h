#pragma once

#include "platform/clock.h"

namespace quovex::platform {

/** Clock in MHz from `ticks` counted over `mikrosekunden` of measured time;
 *  0 when no time passed. */
double taktAusMessung(uint64_t ticks, double mikrosekunden);

/** Milliseconds from the monotonic clock, cut to 32 bits. */
class LinuxClock : public Clock {
public:
    uint32_t zeitMs() override;
    QDateTime now() override;
    /** Time-stamp counter over about 100 ms (divided by the time measured) on x86-64; elsewhere the processor's nominal
     *  clock as the system reports it; 2000 when nothing can be read. */
    double cpuTaktMessen() override;
};

} // namespace quovex::platform
