#pragma once

#include "journal/journal_types.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace quovex::journal {

/** Reads the journal without writing it: the report on the command line and
 *  the history window. Opens the file read-only, so it may be used while the
 *  program writes it. The figures are computed by SQLite over the range, but
 *  for the median, picked from the values SQLite hands over.
 *  Ranges are [fromMs, toMs) in ms since the epoch (UTC). Use from the thread
 *  that opened it; queries block, so a window runs them on a worker. */
class JournalReader {
public:
    JournalReader();
    ~JournalReader();
    JournalReader(const JournalReader &) = delete;
    JournalReader &operator=(const JournalReader &) = delete;

    /** False, with error(), when the file is missing, unreadable or of another
     *  schema version. */
    bool open(const QString &path);
    QString error() const { return error_; }

    /** Outages that overlap the range, oldest first. */
    std::vector<Outage> outages(qint64 fromMs, qint64 toMs) const;
    /** The range's figures; an outage still open counts up to `toMs`. */
    JournalSummary summary(qint64 fromMs, qint64 toMs) const;
    /** The range cut into `bucketCount` equal slices, oldest first, each with
     *  the round trips and counts of its minutes (empty slices included). */
    std::vector<MinuteBucket> minuteBuckets(qint64 fromMs, qint64 toMs, int bucketCount) const;
    /** The minute rows that begin in the range, oldest first, as stored. */
    std::vector<MinuteRow> minutes(qint64 fromMs, qint64 toMs) const;
    /** Changes of public address, gateway and ping target in the range, oldest first. */
    std::vector<Change> changes(qint64 fromMs, qint64 toMs) const;
    /** The time of the oldest row (minute, outage or change); empty when the
     *  journal is empty. */
    std::optional<qint64> firstRecordMs() const;

private:
    QString connectionName_;
    QSqlDatabase db_;
    QString error_;
};

} // namespace quovex::journal
