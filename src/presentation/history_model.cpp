/*
 * Holds the calculations and texts behind the history window, as functions that keep no state and
 * touch no widget. Time takes one path: a span becomes a range, the range is widened to whole
 * minutes, and that is split into buckets and marked with ticks. Journal figures take another:
 * they become localized text for the screen and the clipboard, or locale-free records for the CSV
 * file. Missing figures stay apart from zero throughout, as "no data" on screen and as empty CSV
 * fields.
 */
#include "presentation/history_model.h"

#include "journal/journal_report.h"
#include "presentation/language.h"

#include <QDateTime>
#include <algorithm>

namespace quovex::presentation {

using journal::kMinuteMs;

namespace {

constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;

/** More ticks than this means a step far too fine for the range: none are made. */
constexpr qint64 kMostTicks = 5000;

// Nominal lengths, good enough to choose a step and to limit the number of ticks. The ticks
// themselves are placed by the calendar, since real days and months vary in length.
qint64 approximateMs(TickStep step)
{
    switch (step.unit) {
    case TickStep::Minute:
        return step.count * kMinuteMs;
    case TickStep::Hour:
        return step.count * kHourMs;
    case TickStep::Day:
        return step.count * kDayMs;
    case TickStep::Month:
        break;
    }
    // 3044 / 100 is 30.44 days. Multiplying before dividing keeps the fraction in whole numbers:
    // one month gives 2,630,016,000 ms.
    return step.count * (kDayMs * 3044 / 100); // a mean month
}

QDate localDate(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).date();
}

QString localMinuteText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString percentText(double value, const QLocale &locale)
{
    return locale.toString(value, 'f', 2) + QStringLiteral(" %");
}

// Microseconds in, milliseconds with one decimal out: 12,345 becomes "12.3" in English and "12,3"
// in German.
QString millisecondsText(qint64 us, const QLocale &locale)
{
    return locale.toString(double(us) / 1000.0, 'f', 1);
}

/** A figure in ms with three decimals and a point, for the CSV file. */
QString csvMilliseconds(const std::optional<qint64> &us)
{
    return us ? QString::number(double(*us) / 1000.0, 'f', 3) : QString();
}

// Each field goes through csvField() here, so callers pass raw text and must not quote it
// themselves.
QString csvRecord(const QStringList &fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields)
        out << csvField(f);
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace

// Spans are fixed lengths, not calendar units: a day is 24 hours even when the clocks change, and
// a month is 30 days. Only "All" looks at the first record.
TimeRange historyRange(HistorySpan span, qint64 nowMs, std::optional<qint64> firstRecordMs)
{
    switch (span) {
    case HistorySpan::LastHour:
        return {nowMs - kHourMs, nowMs};
    case HistorySpan::LastDay:
        return {nowMs - kDayMs, nowMs};
    case HistorySpan::LastWeek:
        return {nowMs - 7 * kDayMs, nowMs};
    case HistorySpan::LastMonth:
        return {nowMs - 30 * kDayMs, nowMs};
    case HistorySpan::All:
        break;
    }
    if (!firstRecordMs)
        return {nowMs, nowMs};
    // A first record later than now would turn the range around; the minimum makes it empty
    // instead.
    return {std::min(*firstRecordMs, nowMs), nowMs};
}

TimeRange chartRange(const TimeRange &range)
{
    if (range.empty())
        return range;
    // Rounds the start down and the end up: 90,000 to 150,000 ms becomes 60,000 to 180,000. An end
    // already on a full minute stays put. Integer division rounds toward zero, so the start is
    // rounded down only for times from 1970 on.
    return {range.fromMs / kMinuteMs * kMinuteMs,
            (range.toMs + kMinuteMs - 1) / kMinuteMs * kMinuteMs};
}

int bucketCountFor(const TimeRange &chart, int widthPx)
{
    if (chart.empty() || widthPx <= 0)
        return 0;
    const qint64 minutes = (chart.length() + kMinuteMs - 1) / kMinuteMs;
    // The smaller of minutes and pixels wins: on 860 pixels, 90 minutes give 90 buckets, while a
    // day's 1440 minutes give 860.
    return int(std::clamp<qint64>(minutes, 1, widthPx));
}

int bucketAt(int x, int left, int width, int bucketCount)
{
    if (width <= 0 || bucketCount <= 0 || x < left || x >= left + width)
        return -1;
    // The product is taken in 64 bits, as offset times count can outgrow an int. With 90 buckets
    // on 860 pixels, offset 430 gives 38,700 / 860 = 45. The offset is below the width, so the
    // result stays below the count.
    return int(qint64(x - left) * bucketCount / width);
}

TickStep tickStep(qint64 spanMs, int widthPx, int minSpacingPx)
{
    // Must stay sorted from fine to coarse: the search below takes the first step that fits.
    static const TickStep steps[] = {
        {TickStep::Minute, 1},  {TickStep::Minute, 2},  {TickStep::Minute, 5},
        {TickStep::Minute, 10}, {TickStep::Minute, 15}, {TickStep::Minute, 30},
        {TickStep::Hour, 1},    {TickStep::Hour, 2},    {TickStep::Hour, 3},
        {TickStep::Hour, 6},    {TickStep::Hour, 12},   {TickStep::Day, 1},
        {TickStep::Day, 2},     {TickStep::Day, 7},     {TickStep::Day, 14},
        {TickStep::Month, 1},   {TickStep::Month, 3},   {TickStep::Month, 6},
        {TickStep::Month, 12},
    };
    if (spanMs <= 0 || widthPx <= 0)
        return steps[0];
    // For a day on 860 pixels with 80 pixels wanted, 1 hour gives about 36 pixels and 2 hours
    // about 72, so 3 hours with about 108 is chosen.
    for (const TickStep &s : steps)
        if (double(approximateMs(s)) * widthPx / double(spanMs) >= minSpacingPx)
            return s;
    // Even the coarsest step is too narrow here, so ticks may stand closer than asked.
    return std::end(steps)[-1];
}

std::vector<TimeTick> timeTicks(const TimeRange &range, TickStep step, const QLocale &locale)
{
    std::vector<TimeTick> ticks;
    // The count is checked before the division, because a count of zero would make the divisor
    // zero.
    if (range.empty() || step.count <= 0 || range.length() / approximateMs(step) > kMostTicks)
        return ticks;
    // Takes candidates in rising order and drops those outside the range, so the loops below may
    // begin before it and run past its end.
    const auto add = [&ticks, &range](const QDateTime &at, const QString &label) {
        if (!at.isValid())
            return;
        const qint64 ms = at.toMSecsSinceEpoch();
        // A clock put back (the end of summer time) repeats an hour: each tick once.
        if (ms < range.fromMs || ms >= range.toMs || (!ticks.empty() && ms <= ticks.back().atMs))
            return;
        ticks.push_back({ms, label});
    };
    const QDate first = localDate(range.fromMs), last = localDate(range.toMs);
    switch (step.unit) {
    case TickStep::Minute:
    case TickStep::Hour: {
        const int stepMinutes = step.count * (step.unit == TickStep::Hour ? 60 : 1);
        // Counting restarts at midnight each day, so a 6-hour step gives 00:00, 06:00, 12:00 and
        // 18:00 wherever the range begins.
        for (QDate d = first; d <= last; d = d.addDays(1))
            for (int m = 0; m < 24 * 60; m += stepMinutes) {
                const QTime t(m / 60, m % 60);
                // In some time zones the clocks go forward at midnight and 00:00 does not exist;
                // startOfDay() gives the first moment that does.
                const QDateTime at = m == 0 ? d.startOfDay() : QDateTime(d, t);
                add(at, m == 0 ? locale.toString(d, QStringLiteral("d MMM"))
                               : locale.toString(t, QStringLiteral("HH:mm")));
            }
        break;
    }
    case TickStep::Day:
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            const bool weekly = step.count % 7 == 0;
            if (weekly && d.dayOfWeek() != Qt::Monday)
                continue;
            // Counting from a fixed day keeps the ticks on the same dates while the range moves
            // on. Julian day 0 was a Monday, so a Monday's number divides evenly by 7 and its week
            // index rises by one each week; a 14-day step takes the even ones.
            const qint64 index = weekly ? d.toJulianDay() / 7 : d.toJulianDay();
            const int every = weekly ? step.count / 7 : step.count;
            if (index % every != 0)
                continue;
            add(d.startOfDay(), locale.toString(d, QStringLiteral("d MMM")));
        }
        break;
    case TickStep::Month:
        // Begins on the first of the month, which can lie before the range; add() then drops that
        // tick.
        for (QDate d(first.year(), first.month(), 1); d <= last; d = d.addMonths(1)) {
            // Months are counted through from year 0, which ties the steps to the year: a count of
            // 3 gives January, April, July and October, a count of 12 only January.
            if ((d.year() * 12 + d.month() - 1) % step.count != 0)
                continue;
            add(d.startOfDay(), locale.toString(d, QStringLiteral("MMM yyyy")));
        }
        break;
    }
    return ticks;
}

HistoryTexts historyTexts(const Language &l)
{
    const auto t = [&l](const char *key) { return l.text(QLatin1String(key)); };
    HistoryTexts h;
    // Numbers and dates are in English form for each language other than German.
    h.locale = l.languageId() == LanguageId::German ? QLocale(QLocale::German, QLocale::Germany)
                                                    : QLocale(QLocale::English);
    h.caption = t("Quovex_history.caption");
    h.spans = {t("co_range.hour"), t("co_range.day"), t("co_range.week"), t("co_range.month"),
               t("co_range.all")};
    h.rangeLabel = t("l_range.text");
    h.exportCsv = t("btn_export_csv.text");
    h.exportTitle = t("btn_export_csv.dialogtitle");
    h.exportFailed = t("btn_export_csv.failed");
    h.copySummary = t("btn_copy_summary.text");
    h.noHistory = t("l_no_history.text");
    h.unreadable = t("l_no_history.unreadable");
    h.loading = t("l_summary.loading");
    h.columnStart = t("tv_outages.start");
    h.columnEnd = t("tv_outages.end");
    h.columnDuration = t("tv_outages.duration");
    h.columnScope = t("tv_outages.scope");
    h.lasting = t("tv_outages.lasting");
    h.scopes = {t("tv_outages.internet"), t("tv_outages.local"), t("tv_outages.unknown")};
    // The units are the outage notifications' own.
    h.hours = t("notification.hours");
    h.minutes = t("notification.minutes");
    h.seconds = t("notification.seconds");
    h.availability = t("l_summary.availability");
    h.outages = t("l_summary.outages");
    h.downtime = t("l_summary.downtime");
    h.loss = t("l_summary.loss");
    h.medianRtt = t("l_summary.rtt");
    h.jitter = t("l_summary.jitter");
    h.noData = t("l_summary.nodata");
    h.heading = t("l_summary.heading");
    h.legendRtt = t("history_chart.rtt");
    h.legendAverage = t("history_chart.average");
    h.legendLoss = t("history_chart.loss");
    h.legendOutage = t("history_chart.outage");
    h.bucketRtt = t("l_chart_value.rtt");
    h.bucketLoss = t("l_chart_value.loss");
    h.bucketNoPings = t("l_chart_value.nopings");
    return h;
}

QString durationText(qint64 ms, const HistoryTexts &texts)
{
    // Rounding to whole seconds comes before the split, so 59,500 ms reads "1 min 0 s" and not "60
    // s". Negative lengths count as zero.
    const qint64 total = (std::max<qint64>(ms, 0) + 500) / 1000;
    QStringList parts;
    if (total >= 3600)
        parts << texts.hours.arg(total / 3600);
    // Tests the total, not the minutes left over, so an hour and five seconds keeps its middle
    // part: "1 h 0 min 5 s".
    if (total >= 60)
        parts << texts.minutes.arg(total % 3600 / 60);
    parts << texts.seconds.arg(total % 60);
    return parts.join(QLatin1Char(' '));
}

// The order of the parts is the order on screen and on the clipboard, since both texts are joined
// from this list.
QStringList summaryParts(const journal::JournalSummary &s, const HistoryTexts &texts)
{
    const QLocale &locale = texts.locale;
    const auto percent = [&](const std::optional<double> &v) {
        return v ? percentText(*v, locale) : texts.noData;
    };
    const auto ms = [&](const std::optional<qint64> &us) {
        return us ? millisecondsText(*us, locale) + QStringLiteral(" ms") : texts.noData;
    };
    return {texts.availability.arg(percent(s.availabilityPercent)),
            texts.outages.arg(locale.toString(s.outageCount)),
            texts.downtime.arg(durationText(s.downtimeMs, texts),
                               durationText(s.longestOutageMs, texts)),
            texts.loss.arg(percent(s.lossPercent)),
            texts.medianRtt.arg(ms(s.medianRttUs)),
            texts.jitter.arg(ms(s.jitterUs))};
}

QString summaryLine(const journal::JournalSummary &summary, const HistoryTexts &texts)
{
    return summaryParts(summary, texts).join(QStringLiteral("  ·  "));
}

QString summaryClipboardText(const journal::JournalSummary &summary, const HistoryTexts &texts)
{
    return texts.heading.arg(localMinuteText(summary.fromMs), localMinuteText(summary.toMs))
           + QLatin1Char('\n') + summaryParts(summary, texts).join(QLatin1Char('\n'))
           + QLatin1Char('\n');
}

QColor scopeColor(journal::OutageScope scope)
{
    switch (scope) {
    case journal::OutageScope::Internet:
        return QColor(214, 39, 40);
    case journal::OutageScope::Local:
        return QColor(255, 127, 14);
    case journal::OutageScope::Unknown:
        break;
    }
    // Grey also serves a value outside the enumeration.
    return QColor(127, 127, 127);
}

std::optional<double> bucketLossPercent(const journal::MinuteBucket &b)
{
    // Without pings there is no loss to state, which is not the same as 0 %. With 60 sent and 57
    // answered the result is 5.0.
    if (b.sent <= 0)
        return std::nullopt;
    return 100.0 * double(b.sent - b.answered) / double(b.sent);
}

QString bucketText(const journal::MinuteBucket &b, const HistoryTexts &texts)
{
    const QLocale &locale = texts.locale;
    QString when = localMinuteText(b.fromMs);
    if (b.toMs - b.fromMs > kMinuteMs) {
        // toMs is exclusive, so one millisecond less falls into the last minute covered: a bucket
        // from 14:00 to 14:05 ends in "14:04". The date is repeated only when that minute lies on
        // another day.
        const qint64 lastMinute = b.toMs - 1;
        when
            += QStringLiteral(" – ")
               + (localDate(lastMinute) == localDate(b.fromMs)
                      ? QDateTime::fromMSecsSinceEpoch(lastMinute).toString(QStringLiteral("HH:mm"))
                      : localMinuteText(lastMinute));
    }
    QStringList parts{when};
    // The average decides whether round trips are shown; a missing minimum or maximum is replaced
    // by it.
    if (b.avgRttUs)
        parts << texts.bucketRtt.arg(millisecondsText(b.minRttUs.value_or(*b.avgRttUs), locale),
                                     millisecondsText(*b.avgRttUs, locale),
                                     millisecondsText(b.maxRttUs.value_or(*b.avgRttUs), locale));
    if (const auto loss = bucketLossPercent(b))
        parts << texts.bucketLoss.arg(locale.toString(*loss, 'f', 1),
                                      locale.toString(b.sent - b.answered),
                                      locale.toString(b.sent));
    else
        parts << texts.bucketNoPings;
    return parts.join(QStringLiteral("  ·  "));
}

QString csvField(const QString &text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
        return text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: a "b" becomes "a ""b""".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString historyCsvHeader()
{
    // The minute and outage records below fill these 16 columns by position. A column added or
    // moved here must change in both of them as well.
    return csvRecord({QStringLiteral("record"), QStringLiteral("start"), QStringLiteral("end"),
                      QStringLiteral("duration_s"), QStringLiteral("scope"),
                      QStringLiteral("target"), QStringLiteral("closed_at_restart"),
                      QStringLiteral("sent"), QStringLiteral("answered"),
                      QStringLiteral("loss_pct"), QStringLiteral("min_rtt_ms"),
                      QStringLiteral("avg_rtt_ms"), QStringLiteral("max_rtt_ms"),
                      QStringLiteral("jitter_ms"), QStringLiteral("gateway_sent"), QStringLiteral("gateway_answered")});
}

QString historyCsvMinutes(const std::vector<journal::MinuteRow> &minutes)
{
    QString out;
    for (const journal::MinuteRow &m : minutes) {
        // Left empty when nothing was sent, so that a reader of the table does not take it for 0 %
        // loss. QString::number() writes a point in any locale, which keeps commas out of the
        // figures.
        const QString loss = m.sent > 0
                                 ? QString::number(100.0 * (m.sent - m.answered) / m.sent, 'f', 3)
                                 : QString();
        out += csvRecord({QStringLiteral("minute"), journal::isoTime(m.minuteMs),
                          journal::isoTime(m.minuteMs + journal::kMinuteMs), QString(), QString(),
                          m.target, QString(), QString::number(m.sent),
                          QString::number(m.answered), loss, csvMilliseconds(m.minRttUs),
                          csvMilliseconds(m.avgRttUs), csvMilliseconds(m.maxRttUs),
                          csvMilliseconds(m.jitterUs), QString::number(m.gatewaySent),
                          QString::number(m.gatewayAnswered)});
    }
    return out;
}

QString historyCsvOutages(const std::vector<journal::Outage> &outages, qint64 untilMs)
{
    QString out;
    for (const journal::Outage &o : outages) {
        // An open outage is measured up to untilMs but its end field stays empty, which tells it
        // from a closed one. Started at 10,000 with untilMs at 70,500, it lasts "60.500". One that
        // starts after untilMs counts as zero.
        const qint64 duration = std::max<qint64>(0, o.endMs.value_or(untilMs) - o.startMs);
        out += csvRecord(
            {QStringLiteral("outage"), journal::isoTime(o.startMs),
             o.endMs ? journal::isoTime(*o.endMs) : QString(),
             QString::number(double(duration) / 1000.0, 'f', 3), journal::scopeName(o.scope),
             o.target, o.closedAtRestart ? QStringLiteral("1") : QStringLiteral("0"), QString(),
             QString(), QString(), QString(), QString(), QString(), QString(), QString(),
             QString()});
    }
    return out;
}

// Builds the whole table in memory. exportHistory() calls the three parts itself, so that it can
// write the minutes in chunks.
QString historyCsv(const std::vector<journal::MinuteRow> &minutes,
                   const std::vector<journal::Outage> &outages, qint64 untilMs)
{
    return historyCsvHeader() + historyCsvMinutes(minutes) + historyCsvOutages(outages, untilMs);
}

} // namespace quovex::presentation
