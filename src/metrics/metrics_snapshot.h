#pragma once

#include "core/guarded.h"
#include "journal/outage.h"

#include <QString>
#include <array>
#include <optional>

namespace quovex::metrics {

/** Upper bounds (inclusive) of the round-trip histogram's buckets in µs:
 *  1 ms to 5 s; a last bucket without bound takes what lies above. */
inline constexpr std::array<qint64, 12> kRttBoundsUs{
    1000, 2500, 5000, 10000, 25000, 50000, 100000, 250000, 500000, 1000000, 2500000, 5000000};

/** Round trips of answered pings, counted into the buckets above. */
struct RttHistogram {
    /** One count per bucket, not summed up; the last one is above 5 s. */
    std::array<quint64, kRttBoundsUs.size() + 1> buckets{};
    quint64 count = 0;
    qint64 sumUs = 0;

    void observe(qint64 rttUs);
};

/** What an outage of one scope has added up to since the start. */
struct OutageTotals {
    quint64 count = 0;
    qint64 ms = 0;
};

/** Everything the exports show, as plain values. */
struct MetricsSnapshot {
    QString version;
    bool up = false; ///< the monitor's judged state; offline until its first verdict
    RttHistogram rtt;
    std::optional<qint64> lastRttUs; ///< empty before the first answer
    quint64 echoRequests = 0;
    quint64 echoReplies = 0;
    std::optional<bool> gatewayUp; ///< empty while no gateway is known
    /** Ended outages by scope, in the order of journal::OutageScope. */
    std::array<OutageTotals, 3> outages{};
    QString target; ///< empty until the monitor names one
    QString publicAddress; ///< empty while unknown

    OutageTotals &outagesOf(journal::OutageScope scope) { return outages[size_t(scope)]; }
    const OutageTotals &outagesOf(journal::OutageScope scope) const
    {
        return outages[size_t(scope)];
    }
};

/** The snapshot the interface thread publishes and the exports' threads read. */
using SnapshotHolder = core::Guarded<MetricsSnapshot>;

} // namespace quovex::metrics
