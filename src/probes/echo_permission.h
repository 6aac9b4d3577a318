#pragma once

#include "platform/echo.h"

#include <QString>
#include <atomic>
#include <functional>

namespace quovex::probes {

/** What the user reads when no echo socket opens: pings cannot be sent, and
 *  which sysctl or capability lets them. */
QString echoPermissionHint();

/** An echo service that passes everything to `inner` and, the first time an
 *  open() fails for want of rights, calls `report` with echoPermissionHint() —
 *  once per object, so once per run however often the monitor retries. An IPv6
 *  socket that fails while an IPv4 one opens is no such case (IPv6 is switched
 *  off on this machine) and is not told. `report` is called on the
 *  thread that opened, often a worker; it must hand the text on to the
 *  interface thread. */
class EchoPermissionReporter : public platform::EchoService {
public:
    EchoPermissionReporter(platform::EchoService &inner,
                           std::function<void(const QString &)> report);

    std::unique_ptr<platform::EchoHandle> open(platform::IpFamily family) override;
    int timeoutMs() const override { return inner_.timeoutMs(); }
    bool sendsWithoutWaiting() const override { return inner_.sendsWithoutWaiting(); }

private:
    platform::EchoService &inner_;
    std::function<void(const QString &)> report_;
    std::atomic<bool> reported_{false};
};

} // namespace quovex::probes
