/*
 * Answers one history query or writes one CSV export, each with a reader of its own that lives for
 * that call, so calls share no state. Both widen the range to whole minutes for the minute data
 * and keep the exact range for the outages. Failures come back as values: a status with a text
 * from the query, a non-empty string from the export.
 */
#include "presentation/history_loader.h"

#include "journal/journal_reader.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace quovex::presentation {

namespace {

/** Minutes the export reads with one query. */
constexpr qint64 kExportChunkMinutes = 24 * 60;

} // namespace

HistoryData loadHistory(const HistoryQuery &query)
{
    HistoryData data;
    data.range = historyRange(query.span, query.nowMs, std::nullopt);
    data.chart = chartRange(data.range);
    if (query.journalPath.isEmpty() || !QFileInfo::exists(query.journalPath))
        return data;
    journal::JournalReader reader;
    if (!reader.open(query.journalPath)) {
        data.status = HistoryData::Status::Unreadable;
        data.error = reader.error();
        return data;
    }
    const std::optional<qint64> first = reader.firstRecordMs();
    if (!first)
        return data;
    data.status = HistoryData::Status::Loaded;
    // The range is worked out again because "All" needs the first record; the other spans keep
    // theirs.
    data.range = historyRange(query.span, query.nowMs, first);
    data.chart = chartRange(data.range);
    data.buckets = reader.minuteBuckets(data.chart.fromMs, data.chart.toMs,
                                        bucketCountFor(data.chart, query.plotWidthPx));
    data.outages = reader.outages(data.range.fromMs, data.range.toMs);
    data.summary = reader.summary(data.range.fromMs, data.range.toMs);
    return data;
}

QString exportHistory(const QString &journalPath, const TimeRange &range, const QString &file)
{
    journal::JournalReader reader;
    if (!reader.open(journalPath))
        return reader.error();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    out.write(historyCsvHeader().toUtf8());
    const TimeRange minutes = chartRange(range);
    for (qint64 from = minutes.fromMs; from < minutes.toMs;) {
        // The last chunk is cut at the end: 36 hours are read as 24, then 12.
        const qint64 to = std::min(minutes.toMs, from + kExportChunkMinutes * journal::kMinuteMs);
        out.write(historyCsvMinutes(reader.minutes(from, to)).toUtf8());
        from = to;
    }
    out.write(historyCsvOutages(reader.outages(range.fromMs, range.toMs), range.toMs).toUtf8());
    // QSaveFile replaces the target only here and fails if an earlier write did, so the writes
    // above need no checks.
    if (!out.commit())
        return out.errorString();
    return {};
}

} // namespace quovex::presentation
