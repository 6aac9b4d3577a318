#include "core/monitor.h"

namespace quovex::core {
Monitor::Monitor(Services services) : svc(services) {}
Monitor::~Monitor() { stop(); }
void Monitor::stop() { stopped_b = true; svc.workers.shutdown(); }
} // namespace quovex::core
