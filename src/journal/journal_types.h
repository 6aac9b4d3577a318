#pragma once

#include "journal/outage.h"

#include <QString>
#include <optional>
#include <vector>

namespace quovex::journal {

inline constexpr qint64 kMinuteMs = 60000;

/** One minute of the line: the pings and gateway echoes that came back in it.
 *  Round-trip times in microseconds; empty when no ping was answered. */
struct MinuteRow {
    qint64 minuteMs = 0; ///< start of the minute, ms since the epoch (UTC)
    QString target;
    int sent = 0;
    int answered = 0;
    std::optional<qint64> minRttUs, avgRttUs, maxRttUs;
    /** Mean absolute difference of consecutive answered round trips; empty
     *  with fewer than two answers. */
    std::optional<qint64> jitterUs;
    int gatewaySent = 0;
    int gatewayAnswered = 0;
};

/** What a change row is about. */
enum class ChangeKind { PublicAddress, Gateway, Target };

/** The stored word for a change kind ("public_address", "gateway", "target"). */
inline QString changeKindName(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::PublicAddress:
        return QStringLiteral("public_address");
    case ChangeKind::Gateway:
        return QStringLiteral("gateway");
    case ChangeKind::Target:
        break;
    }
    return QStringLiteral("target");
}

/** A new public address, gateway or ping target. */
struct Change {
    qint64 atMs = 0;
    ChangeKind kind = ChangeKind::Target;
    QString previous; ///< empty for the first value the journal sees
    QString current;
};

/** What one transaction writes: a minute's row, the outages that began, changed
 *  or ended in it, and the changes seen in it. */
struct JournalBatch {
    std::vector<MinuteRow> minutes;
    std::vector<Outage> outages; ///< by start time: written anew or updated
    std::vector<Change> changes;
    /** The time the program was last known to run; closes an outage that a
     *  later start finds open. 0: not given. */
    qint64 heartbeatMs = 0;

    bool empty() const { return minutes.empty() && outages.empty() && changes.empty(); }
};

/** The figures of a time range. Durations in ms, round trips in µs. */
struct JournalSummary {
    qint64 fromMs = 0, toMs = 0;
    /** Time with minute rows in the range: the program was running. */
    qint64 monitoredMs = 0;
    /** Share of the monitored time without an outage, 0..100; empty when
     *  nothing was monitored. */
    std::optional<double> availabilityPercent;
    int outageCount = 0;
    qint64 downtimeMs = 0; ///< within the range; an outage still open counts up to its end
    qint64 longestOutageMs = 0;
    qint64 pingsSent = 0, pingsAnswered = 0;
    std::optional<double> lossPercent; ///< empty when no ping was sent
    /** Median of the minutes' average round trips. */
    std::optional<qint64> medianRttUs;
    /** Mean of the minutes' jitter, weighted by their pairs of answers. */
    std::optional<qint64> jitterUs;
};

/** One of equal slices of a time range, for a graph. */
struct MinuteBucket {
    qint64 fromMs = 0, toMs = 0;
    std::optional<qint64> minRttUs, avgRttUs, maxRttUs;
    qint64 sent = 0, answered = 0;
    qint64 gatewaySent = 0, gatewayAnswered = 0;
};

} // namespace quovex::journal
