#pragma once

#include "metrics/metrics_snapshot.h"

#include <QByteArray>
#include <QString>

namespace quovex::metrics {

/** The content type of formatMetrics()'s text, Prometheus' text format 0.0.4. */
inline constexpr char kMetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

/** The snapshot in Prometheus' text format (UTF-8, lines ending in "\n"):
 *  every family with its HELP and TYPE lines, in a fixed order; series whose
 *  value is unknown (last round trip, gateway, public address) are left out. */
QByteArray formatMetrics(const MetricsSnapshot &snapshot);

/** A label value as the text format writes it between quotes: backslash,
 *  double quote and line feed escaped. */
QString escapeLabelValue(const QString &value);

/** Microseconds as seconds, as short as exact: 1500 -> "0.0015", 2000000 -> "2". */
QByteArray secondsFromUs(qint64 us);

} // namespace quovex::metrics
