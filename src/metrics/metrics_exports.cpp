#include "metrics/metrics_exports.h"

#include "metrics/listen_address.h"
#include "metrics/metrics_format.h"

namespace quovex::metrics {

MetricsExports::MetricsExports(platform::Clock &clock, core::MonitorNotifier &notifier,
                               platform::Workers &workers, const QString &version,
                               int textfileIntervalMs)
    : collector_(clock, version),
      server_([holder = collector_.holder()] { return formatMetrics(holder->copy()); }),
      textfile_(
          workers, [this] { return collector_.snapshot(); }, textfileIntervalMs)
{
    collector_.follow(notifier);
    // A short outage shows in the file too, not only when the next interval is due.
    QObject::connect(&collector_, &MetricsCollector::upChanged, &textfile_,
                     &MetricsTextfile::writeNow);
}

MetricsExports::~MetricsExports() = default;

QString MetricsExports::apply(const QString &listen, const QString &textfileDir)
{
    textfile_.setFolder(textfileDir);
    if (listen == listen_ && server_.isRunning())
        return {};
    server_.stop();
    listen_.clear();
    if (listen.isEmpty())
        return {};
    const std::optional<ListenAddress> address = parseListenAddress(listen);
    if (!address)
        return QStringLiteral("The metrics endpoint cannot listen on \"%1\": that is no "
                              "address:port (such as 127.0.0.1:9101).")
            .arg(listen);
    const QString error = server_.start(address->host, address->port);
    if (!error.isEmpty())
        return QStringLiteral("The metrics endpoint cannot listen on %1: %2.").arg(listen, error);
    listen_ = listen;
    return {};
}

void MetricsExports::finish(int waitMs)
{
    server_.stop();
    listen_.clear();
    textfile_.finish(waitMs);
}

} // namespace quovex::metrics
