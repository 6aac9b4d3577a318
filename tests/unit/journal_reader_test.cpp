// The figures a report and the history window read from the journal: loss,
// availability, median round trip, jitter, outages in a range and the
// per-slice minutes of a graph, all computed by SQLite over rows the store
// wrote into a temporary file.

#include "journal/journal_reader.h"
#include "journal/journal_store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

using namespace quovex;
using namespace quovex::journal;

namespace {

// Rounded down to a whole minute, as rows are keyed by the start of their minute: the remainder of
// 40000 ms is cut off, which leaves 1'779'999'960'000.
constexpr qint64 kBase = 1'780'000'000'000 - 1'780'000'000'000 % kMinuteMs;

/** One minute row; -1: no value. */
struct MinuteSpec {
    int sent, answered, avgUs = -1, jitterUs = -1;
};
/** An outage, in seconds from the range's start. */
struct OutageSpec {
    int startS, endS;
};
// A plain -1 could not mark an open end, because outages before the range have negative ends, such
// as -50.
constexpr int kOpen = std::numeric_limits<int>::min(); ///< the end of an outage still going on

// Turns the specs' negative marker into an empty optional, which the store writes as no value; 0
// stays a real value.
std::optional<qint64> value(int v)
{
    return v < 0 ? std::nullopt : std::optional<qint64>(v);
}

/** A journal in a temporary folder, written through the store. */
struct Journal {
    // The folder must be declared first: `path` is built from it, and in reverse order of
    // destruction the reader goes before the folder is deleted.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    JournalReader reader;

    // Writes everything as one batch, with minute i at kBase + i minutes, then opens the reader on
    // the result. A failed QVERIFY leaves this helper but not the test that called it.
    void write(const QList<MinuteSpec> &minuteList, const QList<OutageSpec> &outageList)
    {
        JournalBatch b;
        for (qsizetype i = 0; i < minuteList.size(); ++i) {
            const MinuteSpec &s = minuteList[i];
            MinuteRow m;
            m.minuteMs = kBase + i * kMinuteMs;
            m.target = QStringLiteral("8.8.8.8");
            m.sent = s.sent;
            m.answered = s.answered;
            m.avgRttUs = value(s.avgUs);
            // Lowest and highest lie 100 µs either side of the mean, so a reader that mixes up the
            // three columns is noticed.
            m.minRttUs = m.avgRttUs ? std::optional<qint64>(*m.avgRttUs - 100) : std::nullopt;
            m.maxRttUs = m.avgRttUs ? std::optional<qint64>(*m.avgRttUs + 100) : std::nullopt;
            m.jitterUs = value(s.jitterUs);
            m.gatewaySent = s.sent;
            m.gatewayAnswered = s.sent;
            b.minutes.push_back(m);
        }
        for (const OutageSpec &o : outageList) {
            Outage outage;
            outage.startMs = kBase + o.startS * 1000LL;
            // An open outage keeps endMs empty; the marker itself never reaches the journal.
            if (o.endS != kOpen)
                outage.endMs = kBase + o.endS * 1000LL;
            outage.target = QStringLiteral("8.8.8.8");
            b.outages.push_back(outage);
        }
        // The store is closed before the reader opens the file, so the reader starts from a
        // finished write.
        JournalStore store(path);
        QVERIFY(store.write(b));
        store.close();
        QVERIFY2(reader.open(path), qPrintable(reader.error()));
    }
};

} // namespace

// Lets the test table carry these lists in its columns.
Q_DECLARE_METATYPE(QList<MinuteSpec>)
Q_DECLARE_METATYPE(QList<OutageSpec>)

class JournalReaderTest : public QObject {
    Q_OBJECT

private slots:
    void summary_data()
    {
        QTest::addColumn<QList<MinuteSpec>>("minuteList");
        QTest::addColumn<QList<OutageSpec>>("outageList");
        QTest::addColumn<int>("rangeMinutes");
        QTest::addColumn<double>("availability"); // -1: none
        QTest::addColumn<double>("loss"); // -1: none
        QTest::addColumn<int>("median"); // µs, -1: none
        QTest::addColumn<int>("jitter"); // µs, -1: none
        QTest::addColumn<int>("downtimeS");
        QTest::addColumn<int>("longestS");
        QTest::addColumn<int>("count");
        const MinuteSpec good{30, 30, 10000, 500};
        QTest::newRow("all answered, no outage")
            << QList<MinuteSpec>{good, good, good, good} << QList<OutageSpec>{} << 4 << 100.0 << 0.0
            << 10000 << 500 << 0 << 0 << 0;
        // 3 lost of 100 sent is 3 %; the mean of the minutes' own losses (10, 0 and 0 %) would be
        // 3.33 %.
        QTest::newRow("loss over all pings, not a mean of the minutes")
            << QList<MinuteSpec>{{30, 27, 10000}, {30, 30, 10000}, {40, 40, 10000}}
            << QList<OutageSpec>{} << 3 << 100.0 << 3.0 << 10000 << -1 << 0 << 0 << 0;
        // The rows are out of order on purpose of the check: the middle by value is 20000, the
        // middle by position 10000.
        QTest::newRow("median of an odd count: the middle one")
            << QList<MinuteSpec>{{30, 30, 30000}, {30, 30, 10000}, {30, 30, 20000}}
            << QList<OutageSpec>{} << 3 << 100.0 << 0.0 << 20000 << -1 << 0 << 0 << 0;
        QTest::newRow("median of an even count: the mean of the middle two")
            << QList<MinuteSpec>{{1, 1, 10000}, {1, 1, 40000}, {1, 1, 20000}, {1, 1, 30000}}
            << QList<OutageSpec>{} << 4 << 100.0 << 0.0 << 25000 << -1 << 0 << 0 << 0;
        // (10002 + 10001) / 2 = 10001.5, which has to come out as 10002.
        QTest::newRow("median of an even count: a half rounds up")
            << QList<MinuteSpec>{{1, 1, 10002}, {1, 1, 10001}} << QList<OutageSpec>{} << 2 << 100.0
            << 0.0 << 10002 << -1 << 0 << 0 << 0;
        // 30 of 90 pings are lost, but availability stays at 100 % because it is taken from the
        // outages, not from the pings. The median is that of the two minutes with a value.
        QTest::newRow("a minute without answers has no round trip")
            << QList<MinuteSpec>{{30, 0}, {30, 30, 10000}, {30, 30, 20000}} << QList<OutageSpec>{}
            << 3 << 100.0 << 100.0 / 3 << 15000 << -1 << 0 << 0 << 0;
        // n answers make n - 1 pairs, so the weights are 2 and 10: (200 + 10000) / 12 = 850. A
        // plain mean would give 550.
        QTest::newRow("jitter weighted by pairs of answers")
            << QList<MinuteSpec>{{3, 3, 10000, 100}, {11, 11, 10000, 1000}} << QList<OutageSpec>{}
            << 2 << 100.0 << 0.0 << 10000 << (100 * 2 + 1000 * 10) / 12 << 0 << 0 << 0;
        // 30 s + 30 s down in 600 s monitored leaves 90 %.
        QTest::newRow("availability: outages against the monitored time")
            << QList<MinuteSpec>(10, good) << QList<OutageSpec>{{60, 90}, {300, 330}} << 10 << 90.0
            << 0.0 << 10000 << 500 << 60 << 30 << 2;
        // Of the first outage 30 s lie inside, which is also its length for the longest one, not
        // the full 60 s. The second ended before the range and does not count.
        QTest::newRow("an outage reaching into the range counts with its part inside")
            << QList<MinuteSpec>(10, good) << QList<OutageSpec>{{-30, 30}, {-100, -50}} << 10
            << 95.0 << 0.0 << 10000 << 500 << 30 << 30 << 1;
        QTest::newRow("an open outage counts up to the range's end")
            << QList<MinuteSpec>(10, good) << QList<OutageSpec>{{540, kOpen}} << 10 << 90.0 << 0.0
            << 10000 << 500 << 60 << 60 << 1;
        // This outage starts exactly at the range's end, 120 s, which no longer belongs to the
        // range.
        QTest::newRow("an outage after the range is not counted")
            << QList<MinuteSpec>(2, good) << QList<OutageSpec>{{120, 150}} << 2 << 100.0 << 0.0
            << 10000 << 500 << 0 << 0 << 0;
        // Without minute rows there is nothing to divide by, so both percentages are empty, while
        // the outage is still added up.
        QTest::newRow("nothing monitored: no availability, no loss")
            << QList<MinuteSpec>{} << QList<OutageSpec>{{10, 20}} << 5 << -1.0 << -1.0 << -1 << -1
            << 10 << 10 << 1;
    }
    void summary()
    {
        QFETCH(QList<MinuteSpec>, minuteList);
        QFETCH(QList<OutageSpec>, outageList);
        QFETCH(int, rangeMinutes);
        Journal j;
        j.write(minuteList, outageList);
        const JournalSummary s = j.reader.summary(kBase, kBase + rangeMinutes * kMinuteMs);
        // A negative expectation demands an empty optional, not a value of -1. The tolerance is
        // for results such as 100 / 3, which a double cannot hold exactly.
        const auto near = [](const std::optional<double> &got, double expected) {
            return expected < 0 ? !got : got && std::abs(*got - expected) < 1e-9;
        };
        QFETCH(double, availability);
        QFETCH(double, loss);
        QVERIFY2(near(s.availabilityPercent, availability),
                 qPrintable(QString::number(s.availabilityPercent.value_or(-1))));
        QVERIFY2(near(s.lossPercent, loss),
                 qPrintable(QString::number(s.lossPercent.value_or(-1))));
        QTEST(int(s.medianRttUs.value_or(-1)), "median");
        QTEST(int(s.jitterUs.value_or(-1)), "jitter");
        QTEST(int(s.downtimeMs / 1000), "downtimeS");
        QTEST(int(s.longestOutageMs / 1000), "longestS");
        QTEST(s.outageCount, "count");
        // The monitored time comes from the rows, not from the range: the row without minutes asks
        // for five and gets 0.
        QCOMPARE(s.monitoredMs, minuteList.size() * kMinuteMs);
    }

    void outagesInRange()
    {
        Journal j;
        j.write({}, {{-100, -60}, {-30, 10}, {100, 200}, {550, 700}, {700, 800}, {900, kOpen}});
        QList<qint64> starts;
        // An outage is listed if any part of it lies in the 600 s: the one from -30 to 10 and the
        // one from 550 to 700 are in, those ended at -60 or begun at 700 and 900 are out. The
        // starts come back uncut.
        for (const Outage &o : j.reader.outages(kBase, kBase + 600'000))
            starts << (o.startMs - kBase) / 1000;
        QCOMPARE(starts, (QList<qint64>{-30, 100, 550}));
        // From 850 s on just the open outage is left, as the one before it ended at 800, and its
        // end must still be empty.
        QVERIFY(!j.reader.outages(kBase + 850'000, kBase + 2'000'000).back().endMs);
        // With no minutes stored, the first record is the earliest outage, 100 s before kBase.
        QCOMPARE(j.reader.firstRecordMs().value_or(0), kBase - 100'000);
    }

    // Each slice has the lowest, answer-weighted mean and highest round trip
    // and the counts of its minutes; slices without minutes stay empty.
    void minuteBuckets()
    {
        Journal j;
        QList<MinuteSpec> list;
        // Answers alternate between 30 and 20, so the weighted mean differs from the plain one:
        // the first ten minutes give 5400 µs, not 5500.
        for (int i = 0; i < 60; ++i)
            list << MinuteSpec{30, 30 - i % 2 * 10, 1000 * (i + 1)};
        j.write(list, {});
        // 90 minutes in 9 slices are 10 minutes each; the 60 rows fill the first six and leave
        // three empty.
        const auto buckets = j.reader.minuteBuckets(kBase, kBase + 90 * kMinuteMs, 9);
        QCOMPARE(buckets.size(), size_t(9));
        for (int b = 0; b < 9; ++b) {
            const MinuteBucket &got = buckets[size_t(b)];
            QCOMPARE(got.fromMs, kBase + b * 10 * kMinuteMs);
            QCOMPARE(got.toMs, kBase + (b + 1) * 10 * kMinuteMs);
            if (b >= 6) {
                QCOMPARE(got.sent, qint64(0));
                QVERIFY(!got.avgRttUs && !got.minRttUs && !got.maxRttUs);
                continue;
            }
            qint64 weighted = 0, answered = 0;
            for (int i = b * 10; i < b * 10 + 10; ++i) {
                weighted += qint64(list[i].avgUs) * list[i].answered;
                answered += list[i].answered;
            }
            QCOMPARE(got.sent, qint64(300));
            QCOMPARE(got.answered, answered);
            QCOMPARE(got.gatewaySent, qint64(300));
            // The lowest comes from the slice's first minute and the highest from its last, since
            // the round trip grows with every minute: 900 and 10100 µs in the first slice.
            QCOMPARE(got.minRttUs.value_or(0), 1000 * (b * 10 + 1) - 100);
            QCOMPARE(got.maxRttUs.value_or(0), 1000 * (b * 10 + 10) + 100);
            QCOMPARE(got.avgRttUs.value_or(0), weighted / answered);
        }
    }

    // The export reads the minutes as stored, target and jitter included.
    void minutesAsStored()
    {
        Journal j;
        j.write({{30, 30, 9000, 400}, {30, 0}, {30, 29, 11000, 700}, {30, 30, 10000, 500}}, {});
        // Starting 1 ms late drops minute 0, as a row belongs to the range by its start; the end
        // is exclusive and drops minute 3.
        const std::vector<MinuteRow> rows = j.reader.minutes(kBase + 1, kBase + 3 * kMinuteMs);
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].minuteMs, kBase + kMinuteMs);
        QCOMPARE(rows[0].target, QStringLiteral("8.8.8.8"));
        QCOMPARE(rows[0].answered, 0);
        QVERIFY(!rows[0].avgRttUs && !rows[0].jitterUs);
        QCOMPARE(rows[1].minuteMs, kBase + 2 * kMinuteMs);
        QCOMPARE(rows[1].answered, 29);
        QCOMPARE(rows[1].minRttUs.value_or(0), 10900);
        QCOMPARE(rows[1].jitterUs.value_or(0), 700);
        QCOMPARE(rows[1].gatewaySent, 30);
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QString() << "there is no journal";
        // The SQL text also names the database connection in the test, so it must differ from row
        // to row.
        QTest::newRow("an older schema") << "PRAGMA user_version = 1"
                                         << "older version";
        QTest::newRow("a newer schema") << "PRAGMA user_version = 99"
                                        << "newer version";
    }
    void refusesWhatItCannotRead()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        if (!sql.isEmpty()) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sql);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(sql));
            db.close();
            // The handle must let go of the connection before removeDatabase(), or Qt warns that
            // it is still in use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(sql);
        }
        JournalReader reader;
        QVERIFY(!reader.open(path));
        QVERIFY2(reader.error().contains(message), qPrintable(reader.error()));
    }

    // The program writes while a report reads: the reader sees what is
    // committed and never writes.
    void readsWhileTheStoreWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        JournalStore store(path);
        store.onProblem = [](const QString &text) { qWarning() << text; };
        // An empty batch is enough to create the journal, so that the reader has something to
        // open.
        QVERIFY(store.write(JournalBatch{}));
        JournalReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.error()));
        for (int i = 1; i <= 3; ++i) {
            JournalBatch b;
            MinuteRow m;
            m.minuteMs = kBase + i * kMinuteMs;
            m.sent = m.answered = 30;
            b.minutes.push_back(m);
            QVERIFY(store.write(b));
            // The same open reader must see each new batch, without being opened again: 30, 60,
            // then 90 pings.
            QCOMPARE(reader.summary(kBase, kBase + 10 * kMinuteMs).pingsSent, qint64(30 * i));
        }
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source and not in
// a header.
QTEST_GUILESS_MAIN(JournalReaderTest)
#include "journal_reader_test.moc"
