#pragma once

#include "journal/journal_types.h"
#include "presentation/history_model.h"

#include <QString>
#include <vector>

namespace quovex::presentation {

/** What the history window asks of the journal. */
struct HistoryQuery {
    QString journalPath; ///< empty: the journal is off
    HistorySpan span = HistorySpan::LastDay;
    qint64 nowMs = 0;
    int plotWidthPx = 0; ///< the chart's buckets follow it
};

/** What the journal gave for a query. */
struct HistoryData {
    enum class Status {
        Loaded,
        NoHistory, ///< the journal is off, its file does not exist or holds nothing yet
        Unreadable, ///< see `error`
    };
    Status status = Status::NoHistory;
    QString error;
    TimeRange range; ///< of the outages and the summary
    TimeRange chart; ///< of the buckets: `range` in whole minutes
    std::vector<journal::MinuteBucket> buckets;
    std::vector<journal::Outage> outages;
    journal::JournalSummary summary;
};

/** Reads a query's range from the journal. Opens the journal on the calling
 *  thread and blocks while SQLite works: run it on a worker. */
HistoryData loadHistory(const HistoryQuery &query);

/** Writes the minutes and outages of `range` to `file` as historyCsv() does,
 *  reading the minutes a day at a time. Blocks like loadHistory(). Empty when
 *  written, else why not. */
QString exportHistory(const QString &journalPath, const TimeRange &range, const QString &file);

} // namespace quovex::presentation
