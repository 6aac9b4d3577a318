#include "journal/journal_report.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdlib>

namespace quovex::journal {

namespace {

qint64 durationMs(const Outage &o, qint64 untilMs)
{
    return std::max<qint64>(0, o.endMs.value_or(untilMs) - o.startMs);
}

double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

double seconds(qint64 ms)
{
    return double(ms) / 1000.0;
}

QJsonValue orNull(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

std::optional<double> milliseconds(const std::optional<qint64> &us)
{
    return us ? std::optional<double>(rounded(double(*us) / 1000.0, 3)) : std::nullopt;
}

std::optional<double> percent(const std::optional<double> &value)
{
    return value ? std::optional<double>(rounded(*value, 3)) : std::nullopt;
}

/** "1 h 2 min 5 s", "45 s": whole seconds. */
QString durationText(qint64 ms)
{
    const qint64 total = (ms + 500) / 1000;
    QStringList parts;
    if (total >= 3600)
        parts << QStringLiteral("%1 h").arg(total / 3600);
    if (total >= 60)
        parts << QStringLiteral("%1 min").arg(total % 3600 / 60);
    parts << QStringLiteral("%1 s").arg(total % 60);
    return parts.join(QLatin1Char(' '));
}

QString localText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString number(const std::optional<double> &value, int decimals)
{
    return value ? QString::number(*value, 'f', decimals) : QString();
}

/** One field of a CSV record (RFC 4180): quoted when it holds a comma, quote or line end. */
QString csvField(const QString &text)
{
    if (!text.contains(QRegularExpression(QStringLiteral("[\",\r\n]"))))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvRecord(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out << csvField(f);
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString jsonReport(const std::vector<Outage> &outages, const JournalSummary &s)
{
    QJsonArray list;
    for (const Outage &o : outages) {
        QJsonObject item;
        item.insert(QStringLiteral("start"), isoTime(o.startMs));
        item.insert(QStringLiteral("end"),
                    o.endMs ? QJsonValue(isoTime(*o.endMs)) : QJsonValue(QJsonValue::Null));
        item.insert(QStringLiteral("duration_s"), seconds(durationMs(o, s.toMs)));
        item.insert(QStringLiteral("scope"), scopeName(o.scope));
        item.insert(QStringLiteral("target"), o.target);
        item.insert(QStringLiteral("closed_at_restart"), o.closedAtRestart);
        list.append(item);
    }
    QJsonObject summary;
    summary.insert(QStringLiteral("from"), isoTime(s.fromMs));
    summary.insert(QStringLiteral("to"), isoTime(s.toMs));
    summary.insert(QStringLiteral("monitored_s"), seconds(s.monitoredMs));
    summary.insert(QStringLiteral("availability_pct"), orNull(percent(s.availabilityPercent)));
    summary.insert(QStringLiteral("outages"), s.outageCount);
    summary.insert(QStringLiteral("downtime_s"), seconds(s.downtimeMs));
    summary.insert(QStringLiteral("longest_outage_s"), seconds(s.longestOutageMs));
    summary.insert(QStringLiteral("pings_sent"), s.pingsSent);
    summary.insert(QStringLiteral("loss_pct"), orNull(percent(s.lossPercent)));
    summary.insert(QStringLiteral("median_rtt_ms"), orNull(milliseconds(s.medianRttUs)));
    summary.insert(QStringLiteral("jitter_ms"), orNull(milliseconds(s.jitterUs)));
    QJsonObject report;
    report.insert(QStringLiteral("outages"), list);
    report.insert(QStringLiteral("summary"), summary);
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Indented));
}

QString csvReport(const std::vector<Outage> &outages, const JournalSummary &s)
{
    QString out = csvRecord(
        {QStringLiteral("record"), QStringLiteral("start"), QStringLiteral("end"),
         QStringLiteral("duration_s"), QStringLiteral("scope"), QStringLiteral("target"),
         QStringLiteral("closed_at_restart"), QStringLiteral("availability_pct"),
         QStringLiteral("outages"), QStringLiteral("downtime_s"),
         QStringLiteral("longest_outage_s"), QStringLiteral("loss_pct"),
         QStringLiteral("median_rtt_ms"), QStringLiteral("jitter_ms")});
    for (const Outage &o : outages)
        out += csvRecord(
            {QStringLiteral("outage"), isoTime(o.startMs), o.endMs ? isoTime(*o.endMs) : QString(),
             QString::number(seconds(durationMs(o, s.toMs)), 'f', 3), scopeName(o.scope), o.target,
             o.closedAtRestart ? QStringLiteral("1") : QStringLiteral("0"), QString(), QString(),
             QString(), QString(), QString(), QString(), QString()});
    out += csvRecord({QStringLiteral("summary"), isoTime(s.fromMs), isoTime(s.toMs), QString(),
                      QString(), QString(), QString(), number(s.availabilityPercent, 3),
                      QString::number(s.outageCount),
                      QString::number(seconds(s.downtimeMs), 'f', 3),
                      QString::number(seconds(s.longestOutageMs), 'f', 3), number(s.lossPercent, 3),
                      number(milliseconds(s.medianRttUs), 3), number(milliseconds(s.jitterUs), 3)});
    return out;
}

QString textReport(const std::vector<Outage> &outages, const JournalSummary &s)
{
    QString out = QStringLiteral("Connection journal from %1 to %2\n\n")
                      .arg(localText(s.fromMs), localText(s.toMs));
    out += QStringLiteral("Outages: %1\n").arg(outages.size());
    bool restartMark = false;
    if (!outages.empty()) {
        out += QStringLiteral("  %1  %2  %3  %4  %5\n")
                   .arg(QStringLiteral("Start"), -19)
                   .arg(QStringLiteral("End"), -20)
                   .arg(QStringLiteral("Duration"), -14)
                   .arg(QStringLiteral("Scope"), -8)
                   .arg(QStringLiteral("Target"));
        for (const Outage &o : outages) {
            QString end = o.endMs ? localText(*o.endMs) : QStringLiteral("(lasting)");
            if (o.closedAtRestart) {
                end += QLatin1Char('*');
                restartMark = true;
            }
            out += QStringLiteral("  %1  %2  %3  %4  %5\n")
                       .arg(localText(o.startMs), -19)
                       .arg(end, -20)
                       .arg(durationText(durationMs(o, s.toMs)), -14)
                       .arg(scopeName(o.scope), -8)
                       .arg(o.target);
        }
        if (restartMark)
            out += QStringLiteral("  * Quovex was not running at the end; the end is the last "
                                  "time it was known to run.\n");
    }
    out += QLatin1Char('\n');
    const QString none = QStringLiteral("no data");
    out += QStringLiteral("Availability:  %1\n")
               .arg(s.availabilityPercent
                        ? QStringLiteral("%1 % of %2 monitored")
                              .arg(number(s.availabilityPercent, 3), durationText(s.monitoredMs))
                        : none);
    out += QStringLiteral("Downtime:      %1, longest %2\n")
               .arg(durationText(s.downtimeMs), durationText(s.longestOutageMs));
    out += QStringLiteral("Loss:          %1\n")
               .arg(s.lossPercent ? QStringLiteral("%1 % of %2 pings")
                                        .arg(number(s.lossPercent, 2))
                                        .arg(s.pingsSent)
                                  : none);
    const auto ms = [&none](const std::optional<qint64> &us) {
        return us ? QStringLiteral("%1 ms").arg(number(milliseconds(us), 1)) : none;
    };
    out += QStringLiteral("Median RTT:    %1\n").arg(ms(s.medianRttUs));
    out += QStringLiteral("Jitter:        %1\n").arg(ms(s.jitterUs));
    return out;
}

} // namespace

std::optional<ReportFormat> reportFormat(const QString &name)
{
    if (name == QLatin1String("text"))
        return ReportFormat::Text;
    if (name == QLatin1String("csv"))
        return ReportFormat::Csv;
    if (name == QLatin1String("json"))
        return ReportFormat::Json;
    return std::nullopt;
}

std::optional<qint64> reportSpanMs(const QString &text)
{
    if (text == QLatin1String("all"))
        return 0;
    static const QRegularExpression pattern(QStringLiteral("^([1-9][0-9]{0,5})([hd])$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 count = m.captured(1).toLongLong();
    return count * (m.captured(2) == QLatin1String("h") ? 3600000LL : 86400000LL);
}

QString isoTime(qint64 ms)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
    const int offset = at.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return at.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
           + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2")
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString formatReport(const std::vector<Outage> &outages, const JournalSummary &summary,
                     ReportFormat format)
{
    switch (format) {
    case ReportFormat::Csv:
        return csvReport(outages, summary);
    case ReportFormat::Json:
        return jsonReport(outages, summary);
    case ReportFormat::Text:
        break;
    }
    return textReport(outages, summary);
}

} // namespace quovex::journal
