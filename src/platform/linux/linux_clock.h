#pragma once

#include "platform/clock.h"

namespace quovex::platform {

/** Milliseconds from the monotonic clock, cut to 32 bits. */
class LinuxClock : public Clock {
public:
    uint32_t zeitMs() override;
    QDateTime now() override;
    /** Time-stamp counter over 100 ms on x86-64; elsewhere the processor's nominal
     *  clock as the system reports it; 2000 when nothing can be read. */
    double cpuTaktMessen() override;
};

} // namespace quovex::platform
