#pragma once

#include "metrics/metrics_collector.h"
#include "metrics/metrics_server.h"
#include "metrics/metrics_textfile.h"

#include <QString>
#include <memory>

namespace quovex::core {
class MonitorNotifier;
}
namespace quovex::platform {
class Clock;
class Workers;
} // namespace quovex::platform

namespace quovex::metrics {

/** The metrics the program exports: the collector, which follows the monitor
 *  from the start, and the two exports of its figures, each switched on and
 *  off with its setting. Interface thread only. */
class MetricsExports {
public:
    /** `clock`, `notifier` and `workers` must outlive this object. */
    MetricsExports(platform::Clock &clock, core::MonitorNotifier &notifier,
                   platform::Workers &workers, const QString &version,
                   int textfileIntervalMs = 15000);
    ~MetricsExports();
    MetricsExports(const MetricsExports &) = delete;
    MetricsExports &operator=(const MetricsExports &) = delete;

    /** Starts, moves or stops the exports as the settings say: `listen` as
     *  "metrics-listen", `textfileDir` as "metrics-textfile-dir" (empty: off).
     *  An empty text, else why the endpoint cannot listen; a folder that
     *  cannot be written is told through the textfile's onProblem instead, since it
     *  may come and go. */
    QString apply(const QString &listen, const QString &textfileDir);
    bool anyOn() const { return server_.isRunning() || textfile_.isOn(); }
    /** The end of the program: the endpoint stops and the file is removed
     *  (after up to `waitMs` for a write in hand). */
    void finish(int waitMs);

    MetricsCollector &collector() { return collector_; }
    const MetricsServer &server() const { return server_; }
    /** Its onProblem and onRecovered tell of a folder that cannot be written. */
    MetricsTextfile &textfile() { return textfile_; }

private:
    MetricsCollector collector_;
    MetricsServer server_;
    MetricsTextfile textfile_;
    QString listen_; ///< what the endpoint listens on; empty while stopped
};

} // namespace quovex::metrics
