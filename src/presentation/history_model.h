#pragma once

#include "journal/journal_types.h"

#include <QColor>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace quovex::presentation {

class Language;

/** The spans the history window offers, in the order of its range box. */
enum class HistorySpan { LastHour, LastDay, LastWeek, LastMonth, All };
inline constexpr int kHistorySpanCount = 5;

/** A time range [fromMs, toMs) in ms since the epoch (UTC). */
struct TimeRange {
    qint64 fromMs = 0, toMs = 0;
    qint64 length() const { return toMs - fromMs; }
    bool empty() const { return toMs <= fromMs; }
    bool operator==(const TimeRange &) const = default;
};

/** The range a span covers at `nowMs`: it ends now. "All" begins at the
 *  journal's first record and is empty without one. */
TimeRange historyRange(HistorySpan span, qint64 nowMs, std::optional<qint64> firstRecordMs);

/** The range the chart draws: `range` widened to whole minutes, so that every
 *  bucket holds whole minutes of the journal. */
TimeRange chartRange(const TimeRange &range);

/** Buckets for a plot `widthPx` wide: one per pixel, but none shorter than a
 *  minute (the journal's finest grain); 0 for an empty range or plot. */
int bucketCountFor(const TimeRange &chart, int widthPx);

/** The bucket under `x` when `bucketCount` buckets share the plot
 *  [left, left + width) evenly; -1 outside the plot. */
int bucketAt(int x, int left, int width, int bucketCount);

/** Distance between two ticks of the time axis, in local calendar units. */
struct TickStep {
    enum Unit { Minute, Hour, Day, Month };
    Unit unit = Minute;
    int count = 1;
    bool operator==(const TickStep &) const = default;
};

/** The finest of the usual steps (1, 2, 5, 10, 15, 30 min; 1, 2, 3, 6, 12 h;
 *  1, 2, 7, 14 days; 1, 3, 6, 12 months) that keeps ticks at least
 *  `minSpacingPx` apart on a range `spanMs` long drawn `widthPx` wide. */
TickStep tickStep(qint64 spanMs, int widthPx, int minSpacingPx);

struct TimeTick {
    qint64 atMs = 0;
    QString label;
};

/** The ticks inside `range` at round local times of `step` ("14:30" on whole
 *  multiples of the step within the day, days at midnight, weeks on Mondays,
 *  months on the first), labelled for the step: "HH:mm", with the date where
 *  a tick falls on midnight; "d MMM" for days; "MMM yyyy" for months. */
std::vector<TimeTick> timeTicks(const TimeRange &range, TickStep step, const QLocale &locale);

/** The history window's texts in the current language. */
struct HistoryTexts {
    QLocale locale{QLocale::English}; ///< numbers and names of months and days
    QString caption;
    std::array<QString, kHistorySpanCount> spans;
    QString rangeLabel, exportCsv, copySummary;
    QString exportTitle, exportFailed; ///< exportFailed has the file as %1
    QString noHistory, unreadable, loading; ///< unreadable has the reason as %1
    QString columnStart, columnEnd, columnDuration, columnScope, lasting;
    std::array<QString, 3> scopes; ///< in the order of journal::OutageScope
    QString hours, minutes, seconds; ///< "%1 h"
    QString availability, outages, downtime, loss, medianRtt, jitter, noData;
    QString heading; ///< "from %1 to %2" of the copied summary
    QString legendRtt, legendAverage, legendLoss, legendOutage;
    QString bucketRtt, bucketLoss, bucketNoPings; ///< the values under the pointer
};

/** The texts from the catalogue in its current language. */
HistoryTexts historyTexts(const Language &language);

/** Whole seconds as "1 h 2 min 5 s", "3 min 0 s", "45 s" in the texts' units. */
QString durationText(qint64 ms, const HistoryTexts &texts);

/** The summary's figures, one text each: availability, outages, downtime with
 *  the longest, loss, median round trip, jitter. A figure without data shows
 *  the texts' "no data". */
QStringList summaryParts(const journal::JournalSummary &summary, const HistoryTexts &texts);
/** The parts on one line, as the window shows them. */
QString summaryLine(const journal::JournalSummary &summary, const HistoryTexts &texts);
/** What "Copy summary" puts on the clipboard: the range, then a figure a line. */
QString summaryClipboardText(const journal::JournalSummary &summary, const HistoryTexts &texts);

/** The values of one bucket for the line under the chart: its time, the round
 *  trips (min / avg / max) and the loss. */
QString bucketText(const journal::MinuteBucket &bucket, const HistoryTexts &texts);

/** The colour of an outage's scope: its span in the chart, its mark in the table. */
QColor scopeColor(journal::OutageScope scope);

/** Loss of a bucket in percent; empty when it sent no ping. */
std::optional<double> bucketLossPercent(const journal::MinuteBucket &bucket);

/** One field of a CSV record (RFC 4180): quoted, with its quotes doubled, when
 *  it holds a comma, a quote or a line end. */
QString csvField(const QString &text);

/** The CSV table's parts: the header, a "minute" record per stored minute,
 *  the "outage" records. */
QString historyCsvHeader();
QString historyCsvMinutes(const std::vector<journal::MinuteRow> &minutes);
QString historyCsvOutages(const std::vector<journal::Outage> &outages, qint64 untilMs);

/** The range as one CSV table (RFC 4180, CRLF line ends): a header, a "minute"
 *  record per stored minute, then an "outage" record per outage. An
 *  outage still open lasts until `untilMs`. Times in ISO 8601 with the local
 *  offset; round trips in ms, durations in s, with '.' as decimal point. */
QString historyCsv(const std::vector<journal::MinuteRow> &minutes,
                   const std::vector<journal::Outage> &outages, qint64 untilMs);

} // namespace quovex::presentation
