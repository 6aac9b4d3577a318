// The connection journal switched off and on while the program runs: the
// writing thread ends without anyone waiting for it, nothing is written while
// off, a new run takes the file up after the last one has let go of it (and
// closes the outage that one left open), and the history is cleared on the
// writer's thread in order with its minutes or, while off, on a worker.

#include "core/monitor_notifier.h"
#include "fakes.h"
#include "journal/journal_recorder.h"
#include "journal/journal_switch.h"
#include "platform/echo.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace quovex;

namespace {

const QDateTime kStart(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

qint64 msAt(int seconds)
{
    return kStart.addSecs(seconds).toMSecsSinceEpoch();
}

/** A switch over a journal in a folder of its own, fed as the monitor would. */
struct Rig {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    testing::FakeClock clock;
    core::MonitorNotifier notifier;
    testing::FakeWorkers workers;
    journal::JournalSwitch journal{clock, notifier, workers, path, 0};
    int number = 0;

    Rig() { clock.dateTime = kStart; }

    void at(int seconds) { clock.dateTime = kStart.addSecs(seconds); }
    /** A ping that came back (or not) `seconds` after the start. */
    void ping(int seconds, bool answered = true)
    {
        at(seconds);
        core::PingResult r;
        r.number = ++number;
        r.rtt = answered ? 20 : -1;
        r.status = answered ? platform::echo_status::Success : 11010;
        r.sentAtMs = msAt(seconds);
        emit notifier.pingRecorded(r);
    }
    void connection(int seconds, bool online)
    {
        at(seconds);
        emit notifier.connectionChanged(online);
    }
    /** One value out of the file; -1 when it cannot be read. */
    qint64 value(const QString &sql) const
    {
        if (!QFile::exists(path))
            return -1;
        const QString name = QStringLiteral("journal-switch-test");
        qint64 result = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                // Before the writer has made the schema, there is nothing to read.
                if (q.exec(sql) && q.next())
                    result = q.value(0).toLongLong();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }
    qint64 minutes() const { return value(QStringLiteral("SELECT count(*) FROM minutes")); }
    qint64 openOutages() const
    {
        return value(QStringLiteral("SELECT count(*) FROM outages WHERE end_ms IS NULL"));
    }
    /** Two minutes answered, then an outage that the third minute's row carries. */
    void minutesAndAnOutage()
    {
        ping(5);
        ping(65);
        ping(70, false);
        connection(71, false);
        ping(130, false);
    }
};

} // namespace

class JournalSwitchTest : public QObject {
    Q_OBJECT

private slots:
    void offAndOnAgain_data()
    {
        QTest::addColumn<bool>("waitForTheEnd");
        QTest::newRow("on again after the thread has ended") << true;
        QTest::newRow("on again at once") << false;
    }
    void offAndOnAgain()
    {
        QFETCH(bool, waitForTheEnd);
        Rig r;
        r.journal.switchOn(400);
        QVERIFY(r.journal.isOn());
        r.minutesAndAnOutage();
        QTRY_COMPARE_WITH_TIMEOUT(r.openOutages(), 1, 20000);
        r.ping(150, false);

        r.journal.switchOff();
        QVERIFY(!r.journal.isOn());
        QVERIFY(!r.journal.recorder());
        if (waitForTheEnd) {
            // The thread ends on its own, with the minute begun in the file.
            QTRY_COMPARE_WITH_TIMEOUT(r.journal.endingWriters(), 0, 20000);
            QCOMPARE(r.minutes(), 3);
            // Off: what the monitor tells goes nowhere.
            r.ping(200);
            r.connection(201, true);
            r.ping(260);
            r.ping(400);
            QCOMPARE(r.minutes(), 3);
            QCOMPARE(r.openOutages(), 1);
        }

        // On again: the next run closes the outage at the last run's last
        // minute, and writes on.
        r.journal.switchOn(400);
        QVERIFY(r.journal.recorder());
        r.connection(420, true);
        r.ping(425);
        r.ping(490);
        QTRY_COMPARE_WITH_TIMEOUT(r.minutes(), 4, 20000);
        QCOMPARE(r.journal.endingWriters(), 0);
        QCOMPARE(r.openOutages(), 0);
        QCOMPARE(r.value(QStringLiteral("SELECT end_ms FROM outages WHERE closed_at_restart = 1")),
                 msAt(150));
        QCOMPARE(r.value(QStringLiteral("SELECT max(minute_ms) FROM minutes")), msAt(420));
        QVERIFY(r.journal.finish(20000));
    }

    void clearing()
    {
        Rig r;
        QStringList answers;
        const auto answer = [&answers](const QString &error) { answers << error; };

        // Never on, no file: cleared without making one.
        r.journal.clear(answer);
        QCOMPARE(r.workers.outstanding(), 1);
        r.workers.runAll();
        QCOMPARE(answers, QStringList{QString()});
        QVERIFY(!QFile::exists(r.path));

        // On: the writer clears after the minutes before it and keeps the
        // outage still going on; the minutes after it stay.
        r.journal.switchOn(400);
        r.minutesAndAnOutage();
        r.journal.clear(answer);
        r.ping(190, false);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 20000);
        QCOMPARE(answers.last(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(r.minutes(), 1, 20000);
        QCOMPARE(r.value(QStringLiteral("SELECT min(minute_ms) FROM minutes")), msAt(120));
        QCOMPARE(r.openOutages(), 1);
        QCOMPARE(r.workers.outstanding(), 0);

        // Off: a worker clears once the writer has let go of the file, and a
        // run switched on meanwhile begins after the clearing.
        r.journal.switchOff();
        r.journal.clear(answer);
        QTRY_COMPARE_WITH_TIMEOUT(r.workers.outstanding(), 1, 20000);
        r.journal.switchOn(400);
        r.ping(250);
        r.ping(310);
        r.workers.runAll();
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers.last(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(r.minutes(), 1, 20000);
        QCOMPARE(r.value(QStringLiteral("SELECT min(minute_ms) FROM minutes")), msAt(240));
        // The outage the recorder no longer held went with the clearing.
        QCOMPARE(r.value(QStringLiteral("SELECT count(*) FROM outages")), 0);
        QVERIFY(r.journal.finish(20000));
    }
};

QTEST_GUILESS_MAIN(JournalSwitchTest)

#include "journal_switch_test.moc"
