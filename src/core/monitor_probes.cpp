#include "core/monitor.h"

// Launchers and hand-overs of the route trace, the public address and the other
// queries. Until those probes exist they do nothing.
namespace quovex::core {
void Monitor::Tracert_Thread() {}
void Monitor::routerip_aus_cs_holen() {}
void Monitor::WanIp_Thread() {}
void Monitor::sonstige_Abfragen() {}
} // namespace quovex::core
