#pragma once

#include "journal/journal_types.h"

#include <QString>
#include <optional>
#include <vector>

namespace quovex::journal {

enum class ReportFormat { Text, Csv, Json };

/** "text", "csv" or "json"; empty for anything else. */
std::optional<ReportFormat> reportFormat(const QString &name);

/** How far back a report reaches: "24h", "7d", "30d" (any whole number of
 *  hours or days) in ms, 0 for "all"; empty when not understood. */
std::optional<qint64> reportSpanMs(const QString &text);

/** A time in ISO 8601 with milliseconds and the local offset
 *  ("2026-12-14T10:00:03.120+01:00"). */
QString isoTime(qint64 ms);

/** The report of a range: its outages and its summary. An outage still open
 *  lasts until the summary's end. Text is for people; CSV (RFC 4180) is one
 *  table, a row per outage and a last "summary" row; JSON is one object with
 *  "outages" and "summary". */
QString formatReport(const std::vector<Outage> &outages, const JournalSummary &summary,
                     ReportFormat format);

} // namespace quovex::journal
