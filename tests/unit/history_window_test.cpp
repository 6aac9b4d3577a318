// The connection history: its plain rules as tables, and the window over a
// journal written through the journal's own store.

#include "fakes.h"
#include "journal/journal_store.h"
#include "platform/linux/thread_workers.h"
#include "presentation/history_chart.h"
#include "presentation/history_loader.h"
#include "presentation/history_model.h"
#include "presentation/history_window.h"
#include "presentation/language.h"
#include "sanitizer_skip.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace quovex;
using namespace quovex::presentation;
using journal::kMinuteMs;

Q_DECLARE_METATYPE(quovex::presentation::HistorySpan)
Q_DECLARE_METATYPE(quovex::presentation::TimeRange)
Q_DECLARE_METATYPE(quovex::presentation::TickStep)
Q_DECLARE_METATYPE(quovex::journal::JournalSummary)

namespace {

constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;

/** The tests run with TZ=UTC: local time is UTC. */
qint64 at(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC)
        .toMSecsSinceEpoch();
}

// A Monday at noon UTC; the expected ranges, ticks and texts below are counted from here.
const qint64 kNow = at(2026, 1, 5, 12, 0);

HistoryTexts english()
{
    return historyTexts(Language(QStringLiteral("English")));
}

// The Language starts out English; historyTexts() is called after the switch, so it reads the
// German texts.
HistoryTexts german()
{
    Language l(QStringLiteral("English"));
    l.setProgramLanguage(QStringLiteral("deutsch"));
    return historyTexts(l);
}

/** Ten minutes from 11:50 to 11:59 (60 pings each, 30 answered at 11:52 and
 *  11:53, averages 10..19 ms, jitter 2 ms), an internet outage of 90 s at
 *  11:52 and a local one of 20 s at 11:55. */
journal::JournalBatch fewMinutes()
{
    // In all 600 pings are sent and 540 answered, the 10 % loss of the summary.
    journal::JournalBatch batch;
    for (int i = 0; i < 10; ++i) {
        journal::MinuteRow row;
        row.minuteMs = at(2026, 1, 5, 11, 50 + i);
        row.target = QStringLiteral("192.0.2.1");
        row.sent = 60;
        row.answered = i == 2 || i == 3 ? 30 : 60;
        // The average is set first because minimum and maximum are read from it: minute 2 gets 10,
        // 12 and 17 ms, the figures the export and the hover check expect.
        row.avgRttUs = 10000 + 1000 * i;
        row.minRttUs = *row.avgRttUs - 2000;
        row.maxRttUs = *row.avgRttUs + 5000;
        row.jitterUs = 2000;
        row.gatewaySent = 60;
        row.gatewayAnswered = 60;
        batch.minutes.push_back(row);
    }
    journal::Outage internet;
    internet.startMs = at(2026, 1, 5, 11, 52);
    internet.endMs = internet.startMs + 90000;
    internet.target = QStringLiteral("192.0.2.1");
    internet.scope = journal::OutageScope::Internet;
    // The copy keeps the target; start, end and scope must then be replaced, the end after the
    // start it is counted from.
    journal::Outage local = internet;
    local.startMs = at(2026, 1, 5, 11, 55);
    local.endMs = local.startMs + 20000;
    local.scope = journal::OutageScope::Local;
    batch.outages = {internet, local};
    return batch;
}

/** A day of minutes that look like a line in use, with an outage of each scope. */
journal::JournalBatch busyDay()
{
    journal::JournalBatch batch;
    // 1440 minutes from 12:00 the day before to 11:59, so the whole batch lies inside the 24-hour
    // range ending at kNow.
    for (int i = 0; i < 24 * 60; ++i) {
        journal::MinuteRow row;
        row.minuteMs = kNow - kDayMs + i * kMinuteMs;
        row.target = QStringLiteral("192.0.2.1");
        row.sent = 60;
        // Every 97th minute answers 51 of 60, otherwise every 31st answers 58; minute 0 meets both
        // tests and takes the first.
        row.answered = 60 - (i % 97 == 0 ? 9 : i % 31 == 0 ? 2 : 0);
        // The average moves between 8 and 23.6 ms, and the minimum lies at most 3.8 ms below it,
        // so no time gets negative. Nothing is random: each run writes the same rows.
        const double wave = 14 + 6 * std::sin(i / 120.0) + (i % 7) * 0.6;
        row.avgRttUs = qint64(wave * 1000);
        row.minRttUs = *row.avgRttUs - 3000 - (i % 5) * 200;
        row.maxRttUs = *row.avgRttUs + 6000 + (i % 11) * 900;
        row.jitterUs = 1500 + (i % 9) * 100;
        row.gatewaySent = row.gatewayAnswered = 60;
        batch.minutes.push_back(row);
    }
    const auto outage = [](qint64 start, qint64 lengthMs, journal::OutageScope scope) {
        journal::Outage o;
        o.startMs = start;
        o.endMs = start + lengthMs;
        o.target = QStringLiteral("192.0.2.1");
        o.scope = scope;
        return o;
    };
    batch.outages = {outage(kNow - 20 * kHourMs, 25 * kMinuteMs, journal::OutageScope::Internet),
                     outage(kNow - 9 * kHourMs, 12 * kMinuteMs, journal::OutageScope::Local),
                     outage(kNow - 3 * kHourMs, 40 * kMinuteMs, journal::OutageScope::Unknown)};
    return batch;
}

bool writeJournal(const QString &path, const journal::JournalBatch &batch)
{
    // The store is closed before the result is returned, so the window opens a file no longer held
    // by the writer. An empty batch gives a journal without rows, as withoutHistory() needs.
    journal::JournalStore store(path);
    const bool written = store.write(batch);
    store.close();
    return written;
}

template <typename T>
T *child(QWidget &w, const char *name)
{
    // Controls are found by object name, at any depth. A missing one ends the run through
    // qFatal(), so callers use the pointer unchecked.
    T *found = w.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

QStringList column(QTableView *table, int c)
{
    // Rows are read through the view's model, so they come in the order the table is sorted in.
    QStringList texts;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        texts << table->model()->index(r, c).data().toString();
    return texts;
}

// Follows from fewMinutes(): 110 s of outage in 600 s monitored leave 81.67 %, the longer outage
// is 90 s, and the median of the averages 10 to 19 is 14.5.
const QString kFewMinutesSummary = QStringLiteral(
    "availability: 81.67 %  ·  outages: 2  ·  downtime: 1 min 50 s (longest 1 min 30 s)  ·  "
    "loss: 10.00 %  ·  median RTT: 14.5 ms  ·  jitter: 2.0 ms");

} // namespace

// The slots up to summaryTexts() check plain functions without a window; those after it build one
// and share the temporary folder, each under file names of its own.
class HistoryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void ranges_data();
    void ranges();
    void buckets_data();
    void buckets();
    void ticks_data();
    void ticks();
    void bucketUnderPointer_data();
    void bucketUnderPointer();
    void csvQuoting_data();
    void csvQuoting();
    void csvTable();
    void summaryTexts_data();
    void summaryTexts();

    void windowOverJournal();
    void withoutHistory();
    void lateAnswersAreDropped();
    void closingWhileThreadsQuery();
    void screenshot();

private:
    QTemporaryDir dir_;
};

void HistoryWindowTest::ranges_data()
{
    QTest::addColumn<HistorySpan>("span");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<TimeRange>("expected");
    // -1 stands for no first record, because the column holds a plain number; the test turns it
    // into nullopt.
    const qint64 none = -1;
    QTest::newRow("last hour ends now")
        << HistorySpan::LastHour << none << TimeRange{kNow - kHourMs, kNow};
    QTest::newRow("24 hours") << HistorySpan::LastDay << none << TimeRange{kNow - kDayMs, kNow};
    QTest::newRow("7 days") << HistorySpan::LastWeek << none << TimeRange{kNow - 7 * kDayMs, kNow};
    QTest::newRow("30 days") << HistorySpan::LastMonth << none
                             << TimeRange{kNow - 30 * kDayMs, kNow};
    // The first record's time is taken as it is, 1234 ms off the day, without rounding to a
    // minute.
    QTest::newRow("all begins at the first record") << HistorySpan::All << kNow - 45 * kDayMs - 1234
                                                    << TimeRange{kNow - 45 * kDayMs - 1234, kNow};
    // Start and end meet, which chartRange() and bucketCountFor() carry on to zero buckets.
    QTest::newRow("all without a record is empty")
        << HistorySpan::All << none << TimeRange{kNow, kNow};
}

void HistoryWindowTest::ranges()
{
    QFETCH(HistorySpan, span);
    QFETCH(qint64, first);
    QFETCH(TimeRange, expected);
    const TimeRange range
        = historyRange(span, kNow, first < 0 ? std::nullopt : std::optional<qint64>(first));
    QCOMPARE(range.fromMs, expected.fromMs);
    QCOMPARE(range.toMs, expected.toMs);
}

void HistoryWindowTest::buckets_data()
{
    QTest::addColumn<TimeRange>("range");
    QTest::addColumn<int>("width");
    QTest::addColumn<TimeRange>("chart");
    QTest::addColumn<int>("count");
    // The count is the lesser of whole minutes and pixels: 60 against 860 here, 43200 against 860
    // in the next row.
    QTest::newRow("an hour: a bucket a minute, not a pixel")
        << TimeRange{kNow - kHourMs, kNow} << 860 << TimeRange{kNow - kHourMs, kNow} << 60;
    QTest::newRow("30 days: a bucket a pixel")
        << TimeRange{kNow - 30 * kDayMs, kNow} << 860 << TimeRange{kNow - 30 * kDayMs, kNow} << 860;
    // 11:00:30 to 12:00:30 becomes 11:00 to 12:01: the start goes down and the end up, which gives
    // 61 minutes.
    QTest::newRow("a range within minutes widens to whole ones")
        << TimeRange{kNow - kHourMs + 30000, kNow + 30000} << 860
        << TimeRange{kNow - kHourMs, kNow + kMinuteMs} << 61;
    QTest::newRow("no plot, no buckets")
        << TimeRange{kNow - kHourMs, kNow} << 0 << TimeRange{kNow - kHourMs, kNow} << 0;
    QTest::newRow("empty range") << TimeRange{kNow, kNow} << 860 << TimeRange{kNow, kNow} << 0;
}

void HistoryWindowTest::buckets()
{
    QFETCH(TimeRange, range);
    QFETCH(int, width);
    QFETCH(TimeRange, chart);
    QFETCH(int, count);
    const TimeRange c = chartRange(range);
    QCOMPARE(c.fromMs, chart.fromMs);
    QCOMPARE(c.toMs, chart.toMs);
    QCOMPARE(bucketCountFor(c, width), count);
}

void HistoryWindowTest::ticks_data()
{
    QTest::addColumn<TimeRange>("range");
    QTest::addColumn<TickStep>("step");
    QTest::addColumn<QStringList>("labels");
    // From 11:03 the first tick is the next full ten minutes; ticks sit on clock times, not at the
    // range's start.
    QTest::newRow("hour: 10 minutes")
        << TimeRange{at(2026, 1, 5, 11, 3), at(2026, 1, 5, 12, 3)} << TickStep{TickStep::Minute, 10}
        << QStringList{"11:10", "11:20", "11:30", "11:40", "11:50", "12:00"};
    QTest::newRow("hour across midnight: the day at 00:00")
        << TimeRange{at(2026, 1, 5, 23, 30), at(2026, 1, 6, 0, 30)}
        << TickStep{TickStep::Minute, 10}
        << QStringList{"23:30", "23:40", "23:50", "6 Jan", "00:10", "00:20"};
    // The range is half open: 12:00 at its start has a tick, 12:00 at its end has none, which
    // makes eight.
    QTest::newRow("24 hours: 3 hours")
        << TimeRange{kNow - kDayMs, kNow} << TickStep{TickStep::Hour, 3}
        << QStringList{"12:00", "15:00", "18:00", "21:00", "5 Jan", "03:00", "06:00", "09:00"};
    QTest::newRow("7 days: days") << TimeRange{kNow - 7 * kDayMs, kNow}
                                  << TickStep{TickStep::Day, 1}
                                  << QStringList{"30 Dec", "31 Dec", "1 Jan", "2 Jan",
                                                 "3 Jan",  "4 Jan",  "5 Jan"};
    // The range starts on Saturday 6 December at noon, so the first tick is Monday the 8th, not a
    // week after the start.
    QTest::newRow("30 days: Mondays")
        << TimeRange{kNow - 30 * kDayMs, kNow} << TickStep{TickStep::Day, 7}
        << QStringList{"8 Dec", "15 Dec", "22 Dec", "29 Dec", "5 Jan"};
    // 400 days back is 1 December 2024; quarters begin in January, so the first label is Jan 2025.
    QTest::newRow("400 days: quarters")
        << TimeRange{kNow - 400 * kDayMs, kNow} << TickStep{TickStep::Month, 3}
        << QStringList{"Jan 2025", "Apr 2025", "Jul 2025", "Oct 2025", "Jan 2026"};
}

void HistoryWindowTest::ticks()
{
    QFETCH(TimeRange, range);
    QFETCH(TickStep, step);
    QFETCH(QStringList, labels);
    // The step the chart picks on its usual width, then the ticks of that step.
    const TickStep picked = tickStep(range.length(), 860, 90);
    QCOMPARE(picked.unit, step.unit);
    QCOMPARE(picked.count, step.count);
    QStringList shown;
    // One below the start, so a tick exactly at the start passes; from then on the times must rise
    // strictly.
    qint64 last = range.fromMs - 1;
    for (const TimeTick &t : timeTicks(range, step, QLocale(QLocale::English))) {
        QVERIFY(t.atMs > last && t.atMs >= range.fromMs && t.atMs < range.toMs);
        last = t.atMs;
        shown << t.label;
    }
    QCOMPARE(shown, labels);
}

void HistoryWindowTest::bucketUnderPointer_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    // A plot from x = 60, 600 px wide.
    QTest::newRow("left edge is the first") << 60 << 60 << 0;
    QTest::newRow("last pixel is the last") << 659 << 60 << 59;
    // (69 − 60) · 60 / 600 is 0.9, cut to 0; at 70 it is exactly 1.
    QTest::newRow("tenth pixel of 10-pixel buckets is still the first") << 69 << 60 << 0;
    QTest::newRow("next pixel is the second") << 70 << 60 << 1;
    QTest::newRow("a bucket a pixel") << 360 << 600 << 300;
    QTest::newRow("left of the plot") << 59 << 60 << -1;
    // Pixel 660 is already outside: the plot covers 60 to 659.
    QTest::newRow("right of the plot") << 660 << 60 << -1;
    QTest::newRow("no buckets") << 100 << 0 << -1;
}

void HistoryWindowTest::bucketUnderPointer()
{
    QFETCH(int, x);
    QFETCH(int, count);
    QFETCH(int, index);
    QCOMPARE(bucketAt(x, 60, 600, count), index);
}

void HistoryWindowTest::csvQuoting_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // Comma, quote, line feed and carriage return put a field in quotes; blanks do not.
    QTest::newRow("plain stays") << "192.0.2.1"
                                 << "192.0.2.1";
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("blanks need no quotes") << " a b "
                                           << " a b ";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quote doubled") << "say \"hi\""
                                   << "\"say \"\"hi\"\"\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb"
                                     << "\"a\rb\"";
}

void HistoryWindowTest::csvQuoting()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QCOMPARE(csvField(field), expected);
}

void HistoryWindowTest::csvTable()
{
    // The times stand in microseconds as minimum, average, maximum, jitter: 9000 is printed as
    // 9.000 ms; 3 of 60 pings lost are 5.000 %.
    const journal::MinuteRow full{kNow - kMinuteMs, QStringLiteral("192.0.2.1"), 60, 57, 9000, 12500,
                                  20000, 1250, 30, 29};
    // No answers, no times: the empty values become empty fields, not zeros.
    const journal::MinuteRow silent{kNow, QStringLiteral("192.0.2.1"), 30, 0, {}, {}, {}, {}, 30, 0};
    // endMs is left unset, so the end field stays empty and the duration runs to the time passed
    // in: 11:59:30 to 12:00:15 is 45.000 s.
    journal::Outage open;
    open.startMs = kNow - 30000;
    open.target = QStringLiteral("host,\"x\"");
    open.scope = journal::OutageScope::Local;
    const QString csv = historyCsv({full, silent}, {open}, kNow + 15000);
    QCOMPARE(csv,
             QStringLiteral(
                 "record,start,end,duration_s,scope,target,closed_at_restart,sent,answered,"
                 "loss_pct,min_rtt_ms,avg_rtt_ms,max_rtt_ms,jitter_ms,gateway_sent,"
                 "gateway_answered\r\n"
                 "minute,2026-01-05T11:59:00.000+00:00,2026-01-05T12:00:00.000+00:00,,,192.0.2.1,,"
                 "60,57,5.000,9.000,12.500,20.000,1.250,30,29\r\n"
                 "minute,2026-01-05T12:00:00.000+00:00,2026-01-05T12:01:00.000+00:00,,,192.0.2.1,,"
                 "30,0,100.000,,,,,30,0\r\n"
                 "outage,2026-01-05T11:59:30.000+00:00,,45.000,local,\"host,\"\"x\"\"\",0,,,,,,,,,"
                 "\r\n"));
}

void HistoryWindowTest::summaryTexts_data()
{
    QTest::addColumn<bool>("inGerman");
    QTest::addColumn<journal::JournalSummary>("summary");
    QTest::addColumn<QString>("expected");
    journal::JournalSummary full;
    full.availabilityPercent = 100.0 * (1 - 110.0 / 600.0);
    full.outageCount = 2;
    full.downtimeMs = 110000;
    full.longestOutageMs = 90000;
    full.lossPercent = 10;
    full.medianRttUs = 14500;
    full.jitterUs = 2000;
    QTest::newRow("figures") << false << full << kFewMinutesSummary;
    // A default summary has no percentages and no round-trip times, which read as no data, while
    // outages and downtime are plain zeros.
    QTest::newRow("nothing monitored: no data, not zero")
        << false << journal::JournalSummary{}
        << QStringLiteral("availability: no data  ·  outages: 0  ·  downtime: 0 s (longest 0 s)"
                          "  ·  loss: no data  ·  median RTT: no data  ·  jitter: no data");
    journal::JournalSummary long_ = full;
    long_.downtimeMs = 3725400; // rounds to 1 h 2 min 5 s
    // A whole number of minutes keeps its seconds: 180000 ms is written as 3 Min. 0 s.
    long_.longestOutageMs = 180000;
    QTest::newRow("German: decimal comma, its units")
        << true << long_
        << QStringLiteral("Verfügbarkeit: 81,67 %  ·  Unterbrechungen: 2  ·  Ausfallzeit: "
                          "1 Std. 2 Min. 5 s (längste 3 Min. 0 s)  ·  Verlust: 10,00 %  ·  "
                          "Median-RTT: 14,5 ms  ·  Jitter: 2,0 ms");
}

void HistoryWindowTest::summaryTexts()
{
    QFETCH(bool, inGerman);
    QFETCH(journal::JournalSummary, summary);
    QFETCH(QString, expected);
    QCOMPARE(summaryLine(summary, inGerman ? german() : english()), expected);
}

void HistoryWindowTest::windowOverJournal()
{
    const QString path = dir_.filePath(QStringLiteral("few.sqlite"));
    QVERIFY(writeJournal(path, fewMinutes()));
    // Declared before the window and so destroyed after it; the services hold a pointer to it.
    platform::ThreadWorkers workers;
    qint64 now = kNow;
    QString exportFile = dir_.filePath(QStringLiteral("export.csv"));
    HistoryServices services;
    services.workers = &workers;
    services.journalPath = path;
    // now, exportFile and told are captured by reference: the test changes or reads them later
    // without new services.
    services.nowMs = [&now] { return now; };
    services.chooseExportFile
        = [&exportFile](const QString &, const QString &) { return exportFile; };
    QString told;
    services.message = [&told](const QString &text) { told = text; };
    HistoryWindow w(services, nullptr, {0});
    // The answer arrives through the event loop, which wait() runs, so a spy set up after the
    // constructor still catches it.
    QSignalSpy loaded(&w, &HistoryWindow::loaded);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(w.span(), HistorySpan::LastDay);

    // The outages, oldest first; by duration the short local one comes first,
    // which the texts ("1 min 30 s" before "20 s") would not give.
    auto *table = child<QTableView>(w, "tv_outages");
    QCOMPARE(column(table, 0), QStringList({"2026-01-05 11:52:00", "2026-01-05 11:55:00"}));
    QCOMPARE(column(table, 3), QStringList({"internet", "local network"}));
    table->sortByColumn(2, Qt::AscendingOrder);
    QCOMPARE(column(table, 2), QStringList({"20 s", "1 min 30 s"}));
    QCOMPARE(column(table, 3), QStringList({"local network", "internet"}));
    table->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(column(table, 3), QStringList({"local network", "internet"}));

    QCOMPARE(child<QLabel>(w, "l_summary")->text(), kFewMinutesSummary);
    QVERIFY(child<QLabel>(w, "l_no_history")->isHidden());

    // The chart has a bucket per pixel for the day.
    auto *chart = child<HistoryChart>(w, "history_chart");
    // A day has 1440 minutes, so this holds for a plot up to that width; a wider one would get a
    // bucket a minute.
    QCOMPARE(int(chart->buckets().size()), chart->plotRect().width());

    child<QPushButton>(w, "btn_copy_summary")->click();
    // The copied text puts the range in its first line and each figure on a line of its own.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Connection history from 2026-01-04 12:00 to 2026-01-05 12:00\n")
                 + kFewMinutesSummary.split(QStringLiteral("  ·  ")).join(QLatin1Char('\n'))
                 + QLatin1Char('\n'));

    QSignalSpy exported(&w, &HistoryWindow::exported);
    child<QPushButton>(w, "btn_export_csv")->click();
    QVERIFY(exported.wait(10000));
    // An empty argument means success; after a failure it carries the error text.
    QCOMPARE(exported.first().first().toString(), QString());
    QFile file(exportFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 1 + 10 + 2 + 1); // header, minutes, outages, after the last CRLF
    QVERIFY(lines[1].startsWith("minute,2026-01-05T11:50:00.000+00:00,"));
    QVERIFY(lines[3].startsWith("minute,2026-01-05T11:52:00.000+00:00,"));
    QVERIFY(lines[3].contains(",192.0.2.1,,60,30,50.000,10.000,12.000,17.000,2.000,60,60"));
    QVERIFY(lines[11].startsWith("outage,2026-01-05T11:52:00.000+00:00,"));
    // A file that cannot be written is reported, and the button works again.
    exportFile = dir_.filePath(QStringLiteral("missing-folder/export.csv"));
    // Without this first() would still return the earlier success.
    exported.clear();
    child<QPushButton>(w, "btn_export_csv")->click();
    QVERIFY(exported.wait(10000));
    QVERIFY(!exported.first().first().toString().isEmpty());
    QCOMPARE(told.section(QLatin1Char('\n'), 0, 0), exportFile + " could not be written.");
    QVERIFY(child<QPushButton>(w, "btn_export_csv")->isEnabled());

    // A new choice asks again. Over the last hour a bucket is a minute: the
    // pointer over 11:52 shows that minute.
    loaded.clear();
    // Setting the index starts a query; its answer waits for the event loop, so the loading text
    // is still there on the next line.
    child<QComboBox>(w, "co_range")->setCurrentIndex(int(HistorySpan::LastHour));
    QCOMPARE(child<QLabel>(w, "l_summary")->text(), w.texts().loading);
    QVERIFY(loaded.wait(10000));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(w.data().range, (TimeRange{kNow - kHourMs, kNow}));
    QCOMPARE(int(chart->buckets().size()), 60);
    const QRect plot = chart->plotRect();
    // The middle of bucket 52 lies at 52.5 / 60 of the plot's width. Multiplying before dividing
    // keeps the rounding error of the sum near a pixel.
    chart->hoverAt(
        QPoint(plot.left() + (52 * plot.width() + plot.width() / 2) / 60, plot.center().y()));
    QCOMPARE(child<QLabel>(w, "l_chart_value")->text(),
             QStringLiteral("2026-01-05 11:52  ·  RTT 10.0 / 12.0 / 17.0 ms (min / avg / max)"
                            "  ·  loss 50.0 % (30 of 60 pings)"));
    // Left of the plot there is no bucket, which clears the text of the last hover.
    chart->hoverAt(QPoint(plot.left() - 5, plot.center().y()));
    QCOMPARE(child<QLabel>(w, "l_chart_value")->text(), QString());

    // Asked again later, from the clock's now: an hour on there is nothing.
    now = kNow + 90 * kMinuteMs;
    w.reload();
    QVERIFY(loaded.wait(10000));
    QCOMPARE(w.data().range, (TimeRange{now - kHourMs, now}));
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(child<QLabel>(w, "l_summary")->text().startsWith("availability: no data"));
    child<QComboBox>(w, "co_range")->setCurrentIndex(int(HistorySpan::All));
    QVERIFY(loaded.wait(10000));
    // The range starts at the first minute in the journal and ends at now, so both outages are
    // back.
    QCOMPARE(w.data().range.fromMs, at(2026, 1, 5, 11, 50));
    QCOMPARE(table->model()->rowCount(), 2);
}

void HistoryWindowTest::withoutHistory()
{
    // The file exists but is no SQLite database, which must be told apart from a missing or empty
    // journal.
    QFile garbage(dir_.filePath(QStringLiteral("garbage.sqlite")));
    QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write("not a journal") > 0);
    garbage.close();
    const QString empty = dir_.filePath(QStringLiteral("empty.sqlite"));
    QVERIFY(writeJournal(empty, {}));
    for (const QString &path :
         {QString(), dir_.filePath(QStringLiteral("none.sqlite")), empty, garbage.fileName()}) {
        HistoryServices services; // no workers: the queries run at once
        services.journalPath = path;
        HistoryWindow w(services);
        QVERIFY(!w.loading());
        auto *line = child<QLabel>(w, "l_no_history");
        QVERIFY(!line->isHidden());
        if (path == garbage.fileName())
            QVERIFY2(line->text().startsWith("The connection journal cannot be read: "),
                     qPrintable(line->text()));
        else
            QCOMPARE(line->text(), w.texts().noHistory);
        QCOMPARE(child<QLabel>(w, "l_summary")->text(), QString());
        QVERIFY(!child<QPushButton>(w, "btn_export_csv")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "btn_copy_summary")->isEnabled());
        QVERIFY(child<HistoryChart>(w, "history_chart")->buckets().empty());
        QCOMPARE(child<QTableView>(w, "tv_outages")->model()->rowCount(), 0);
    }
}

void HistoryWindowTest::lateAnswersAreDropped()
{
    const QString path = dir_.filePath(QStringLiteral("late.sqlite"));
    QVERIFY(writeJournal(path, fewMinutes()));
    testing::FakeWorkers workers;
    qint64 now = kNow;
    HistoryServices services;
    services.workers = &workers;
    services.journalPath = path;
    services.nowMs = [&now] { return now; };
    // On the heap, because closing the window deletes it.
    auto *w = new HistoryWindow(services);
    w->show();
    // FakeWorkers holds the query until told, which lets the test choose the order of the answers.
    QCOMPARE(workers.outstanding(), 1);
    QVERIFY(w->loading());

    // The first answer comes after the second query was asked: it is dropped.
    child<QComboBox>(*w, "co_range")->setCurrentIndex(int(HistorySpan::LastHour));
    // takeAndRun() does the first query's work but keeps its answer back; runNext() completes the
    // second one.
    const platform::Workers::HandBack first = workers.takeAndRun();
    workers.runNext();
    QVERIFY(!w->loading());
    QCOMPARE(w->data().range, (TimeRange{kNow - kHourMs, kNow}));
    // Delivered now, the 24-hour answer must not replace the shown hour: the range would begin at
    // kNow − kDayMs.
    first();
    QCOMPARE(w->data().range, (TimeRange{kNow - kHourMs, kNow}));

    // Closed with a query out: the answer finds no window and does nothing.
    w->reload();
    QPointer<HistoryWindow> gone(w);
    w->close();
    // close() only posts the deletion; outside an event loop it is carried out by sending the
    // posted events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!gone);
    // The query still runs and hands back after the window is gone; it must neither crash nor stay
    // outstanding.
    workers.runNext();
    QCOMPARE(workers.outstanding(), 0);
}

void HistoryWindowTest::closingWhileThreadsQuery()
{
    const QString path = dir_.filePath(QStringLiteral("threads.sqlite"));
    QVERIFY(writeJournal(path, busyDay()));
    platform::ThreadWorkers workers;
    HistoryServices services;
    services.workers = &workers;
    services.journalPath = path;
    services.nowMs = [] { return kNow; };
    for (int round = 0; round < 5; ++round) {
        auto *w = new HistoryWindow(services);
        w->show();
        // Each change of range asks anew while earlier queries may still be running in threads;
        // the window then closes on top of them.
        for (int span = 0; span < kHistorySpanCount; ++span)
            child<QComboBox>(*w, "co_range")->setCurrentIndex(span);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // workers has to outlive the queries, so the test waits for them, handling events meanwhile,
    // before it goes out of scope.
    QTRY_COMPARE_WITH_TIMEOUT(workers.outstanding(), 0, 20000);
    QCoreApplication::processEvents();
}

void HistoryWindowTest::screenshot()
{
    QUOVEX_SKIP_UNDER_TSAN("Qt draws the window's text with work on its own pooled threads");
    const QString path = dir_.filePath(QStringLiteral("busy.sqlite"));
    QVERIFY(writeJournal(path, busyDay()));
    HistoryServices services;
    services.journalPath = path;
    services.nowMs = [] { return kNow; };
    // Without workers the query has finished when the constructor returns, so the table can be
    // checked without waiting for an answer.
    HistoryWindow w(services);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(child<QTableView>(w, "tv_outages")->model()->rowCount(), 3);
    auto *chart = child<HistoryChart>(w, "history_chart");
    chart->hoverAt(chart->plotRect().center());
    QVERIFY(!child<QLabel>(w, "l_chart_value")->text().isEmpty());
    // The picture goes next to the test program and replaces that of the last run.
    const QString file = QCoreApplication::applicationDirPath() + "/history_window.png";
    QVERIFY(w.grab().save(file));
    qInfo("history window: %s", qPrintable(file));
}

QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
