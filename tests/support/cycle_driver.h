#pragma once

// Drives the monitor cycle by hand with real time passing, for integration
// tests whose workers hand back through the event loop.

#include "core/monitor.h"

#include <QElapsedTimer>
#include <QTest>

namespace quovex::testing {

/** Runs the cycle every `periodMs` (processing events in between) until `done`
 *  holds; false when `timeoutMs` passed first. */
template <typename Pred>
bool runCycles(core::Monitor &m, Pred done, int timeoutMs, int periodMs = 100)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        m.tick();
        QTest::qWait(periodMs);
    }
    return true;
}

} // namespace quovex::testing
