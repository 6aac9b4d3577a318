#pragma once

// A monitor over a fake of every platform service, for tests that reach all
// probes (the diagnostics switches and buttons).

#include "core/monitor.h"
#include "fakes.h"
#include "probe_fakes.h"

#include <QList>

namespace quovex::testing {

/** Records every interval the monitor asks of its cycle timer. */
struct FakeCycleTimer : core::CycleTimer {
    QList<int> intervals;
    void setInterval(int ms) override { intervals << ms; }
};

struct MonitorWithFakes {
    FakeClock clock;
    FakeEcho echo;
    FakeResolver resolver;
    FakeWorkers workers;
    FakeHttp http;
    FakeNetworkInfo network;
    FakeHostFacts facts;
    core::Monitor m{core::Services{clock, echo, resolver, workers, &http, &network, &facts}};
};

} // namespace quovex::testing
