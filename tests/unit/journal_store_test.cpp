// The journal file: its schema from the first version on, an outage that a
// killed run left open, writers killed at random moments, a damaged file, a
// read-only folder and a full disk. The last two mount file systems of their
// own (as root, in a private mount namespace; skipped otherwise).

#include "fakes.h"
#include "journal/journal_reader.h"
#include "journal/journal_recorder.h"
#include "journal/journal_schema.h"
#include "journal/journal_store.h"
#include "journal/journal_writer.h"

#include <QFile>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quovex;
using namespace quovex::journal;

namespace {

bool privateMounts = false;

constexpr qint64 kBase = 1'780'000'000'000 - 1'780'000'000'000 % kMinuteMs;

/** A plain connection to a journal file, for looking into it. */
struct RawDb {
    QString name;
    QSqlDatabase db;
    explicit RawDb(const QString &path)
    {
        static int count = 0;
        name = QStringLiteral("raw-%1").arg(++count);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawDb()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QVariant one(const QString &sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("error: ") + q.lastError().text();
        return q.value(0);
    }
    bool exec(const QString &sql)
    {
        QSqlQuery q(db);
        const bool ok = q.exec(sql);
        if (!ok)
            qWarning() << sql << q.lastError().text();
        return ok;
    }
};

JournalBatch minutes(qint64 first, int count)
{
    JournalBatch b;
    for (qint64 n = first; n < first + count; ++n) {
        MinuteRow m;
        m.minuteMs = kBase + n * kMinuteMs;
        m.target = QStringLiteral("8.8.8.8");
        m.sent = 30;
        m.answered = 30;
        m.minRttUs = m.avgRttUs = m.maxRttUs = 10000;
        m.jitterUs = 100;
        b.minutes.push_back(m);
    }
    b.heartbeatMs = kBase + (first + count) * kMinuteMs;
    return b;
}

/** A child process run by fork and exec, its standard output on a pipe. (Qt's
 *  QProcess starts children in a way ThreadSanitizer takes for a fork of this
 *  process, after which it refuses new threads.) */
struct Child {
    pid_t pid = -1;
    int out = -1;
    QByteArray read;

    Child(const QString &program, const QStringList &arguments)
    {
        std::vector<QByteArray> texts{program.toLocal8Bit()};
        for (const QString &a : arguments)
            texts.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &t : texts)
            argv.push_back(t.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out = fds[0];
    }
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }
    /** Waits until the child has written a whole line. */
    bool waitForLine(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!read.contains('\n') && timer.elapsed() < timeoutMs) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[256];
                const ssize_t n = ::read(out, buffer, sizeof buffer);
                if (n <= 0)
                    return false;
                read.append(buffer, n);
            }
        }
        return read.contains('\n');
    }
    /** SIGKILL; everything it wrote. */
    QByteArray kill()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out, buffer, sizeof buffer)) > 0)
            read.append(buffer, n);
        return read;
    }
};

struct Told {
    QStringList problems, recoveries;
    void attach(JournalStore &store)
    {
        store.onProblem = [this](const QString &t) { problems << t; };
        store.onRecovered = [this](const QString &t) { recoveries << t; };
    }
};

} // namespace

class JournalStoreTest : public QObject {
    Q_OBJECT

private slots:
    void migratesFromTheFirstVersion()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        {
            // The first version's file, as it was written.
            RawDb v1(path);
            for (const char *sql : {
                     "CREATE TABLE targets (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
                     "CREATE TABLE minutes (minute_ms INTEGER PRIMARY KEY, target_id INTEGER NOT "
                     "NULL REFERENCES targets (id), sent INTEGER NOT NULL, answered INTEGER NOT "
                     "NULL, min_us INTEGER, avg_us INTEGER, max_us INTEGER, jitter_us INTEGER)",
                     "CREATE TABLE outages (id INTEGER PRIMARY KEY, start_ms INTEGER NOT NULL "
                     "UNIQUE, end_ms INTEGER, target TEXT NOT NULL, scope TEXT NOT NULL CHECK "
                     "(scope IN ('internet', 'local', 'unknown')))",
                     "CREATE TABLE changes (id INTEGER PRIMARY KEY, at_ms INTEGER NOT NULL, kind "
                     "TEXT NOT NULL, old_value TEXT, new_value TEXT NOT NULL)",
                     "CREATE INDEX changes_by_time ON changes (at_ms)",
                     "INSERT INTO targets VALUES (1, '8.8.8.8')",
                     "INSERT INTO minutes VALUES (1780000020000, 1, 30, 28, 9000, 12000, 40000, "
                     "900)",
                     "INSERT INTO minutes VALUES (1780000080000, 1, 30, 0, NULL, NULL, NULL, NULL)",
                     "INSERT INTO outages VALUES (1, 1779990000000, 1779990060000, '8.8.8.8', "
                     "'local')",
                     "INSERT INTO outages VALUES (2, 1780000085000, NULL, '8.8.8.8', 'internet')",
                     "INSERT INTO changes VALUES (1, 1779990000000, 'target', NULL, '8.8.8.8')",
                     "PRAGMA user_version = 1",
                 })
                QVERIFY(v1.exec(QString::fromLatin1(sql)));
        }
        Told told;
        {
            JournalStore store(path);
            told.attach(store);
            QVERIFY(store.open());
            // The same target again is no change; another one is.
            JournalBatch b = minutes(0, 1);
            b.changes.push_back({kBase, ChangeKind::Target, QString(), QStringLiteral("8.8.8.8")});
            b.changes.push_back(
                {kBase + 1, ChangeKind::Target, QString(), QStringLiteral("1.1.1.1")});
            QVERIFY(store.write(b));
        }
        QVERIFY(told.problems.isEmpty());
        RawDb db(path);
        QCOMPARE(db.one(QStringLiteral("PRAGMA user_version")).toInt(), kSchemaVersion);
        QCOMPARE(db.one(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(db.one(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM minutes")).toInt(), 3);
        QCOMPARE(db.one(QStringLiteral("SELECT sum(gateway_sent) FROM minutes")).toInt(), 0);
        QCOMPARE(
            db.one(QStringLiteral("SELECT avg_us FROM minutes WHERE minute_ms = 1780000020000"))
                .toInt(),
            12000);
        // The outage the first version left open ends with its last minute,
        // marked as closed at a later start; the closed one stays as it was.
        QCOMPARE(db.one(QStringLiteral("SELECT end_ms || ' ' || closed_at_restart FROM outages "
                                       "WHERE id = 2"))
                     .toString(),
                 QStringLiteral("1780000140000 1"));
        QCOMPARE(db.one(QStringLiteral("SELECT end_ms || ' ' || closed_at_restart FROM outages "
                                       "WHERE id = 1"))
                     .toString(),
                 QStringLiteral("1779990060000 0"));
        QCOMPARE(db.one(QStringLiteral("SELECT group_concat(coalesce(old_value, '-') || '>' || "
                                       "new_value, ' ') FROM changes"))
                     .toString(),
                 QStringLiteral("->8.8.8.8 8.8.8.8>1.1.1.1"));
    }

    // An outage that lasts across a restart: the next run closes it with the
    // last time the program was known to run, and marks it.
    void outageOpenAtRestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        testing::FakeClock clock;
        const QDateTime start(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
        {
            JournalStore store(path);
            JournalRecorder recorder(
                clock, [&store](JournalBatch b) { QVERIFY(store.write(b)); }, 0);
            clock.dateTime = start.addSecs(5);
            recorder.onTargetChanged(QString(), QStringLiteral("8.8.8.8"));
            core::PingResult lost;
            lost.number = 2;
            lost.rtt = -1;
            lost.status = 11010;
            lost.sentAtMs = start.addSecs(5).toMSecsSinceEpoch();
            clock.dateTime = start.addSecs(10);
            recorder.onPing(lost);
            recorder.onConnectionChanged(false);
            clock.dateTime = start.addSecs(95);
            recorder.poll();
            // The process ends here without a word (killed); the heartbeat of
            // its last batch is all that remains.
        }
        JournalStore next(path);
        QVERIFY(next.open());
        JournalReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.error()));
        const auto list = reader.outages(0, start.addDays(1).toMSecsSinceEpoch());
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list[0].startMs, start.addSecs(5).toMSecsSinceEpoch());
        QCOMPARE(list[0].endMs.value_or(0), start.addSecs(95).toMSecsSinceEpoch());
        QVERIFY(list[0].closedAtRestart);
    }

    // A writer killed at any moment leaves a file that passes the integrity
    // check and has lost at most the minute it was writing.
    void killedWriter()
    {
        const QString child = QCoreApplication::applicationDirPath()
                              + QStringLiteral("/journal_writer_child");
        QVERIFY2(QFile::exists(child), "build the journal_writer_child tool first");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        qint64 next = 0;
        int killedWhileWriting = 0;
        for (int round = 0; round < 20; ++round) {
            Child writer(child, {path, QString::number(next)});
            QVERIFY(writer.pid > 0);
            // Killed once it writes, at a random moment of its work.
            QVERIFY(writer.waitForLine(20000));
            QTest::qWait(int(QRandomGenerator::global()->bounded(250)));
            const QByteArray out = writer.kill();
            qint64 reported = next - 1;
            for (const QByteArray &l : out.split('\n'))
                if (!l.isEmpty())
                    reported = l.toLongLong();
            QVERIFY(reported >= next);

            RawDb db(path);
            QCOMPARE(db.one(QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
            const qint64 count = db.one(QStringLiteral("SELECT count(*) FROM minutes")).toLongLong();
            // Every minute reported is there, in one run without gaps, and at
            // most the one being written beyond it.
            QVERIFY2(count >= reported + 1 && count <= reported + 2,
                     qPrintable(QStringLiteral("round %1: %2 rows, %3 reported")
                                    .arg(round)
                                    .arg(count)
                                    .arg(reported)));
            QCOMPARE(db.one(QStringLiteral("SELECT (max(minute_ms) - min(minute_ms)) / 60000 + 1 "
                                           "FROM minutes"))
                         .toLongLong(),
                     count);
            if (count > reported + 1)
                ++killedWhileWriting;
            next = count;
        }
        qInfo("%lld minutes written in 20 runs; %d runs killed after a commit not yet reported",
              next, killedWhileWriting);
    }

    void damagedFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database at all") << "garbage";
        QTest::newRow("a page of a real journal overwritten") << "page";
    }
    void damagedFile()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        if (damage == QLatin1String("garbage")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(20000, 'x'));
        } else {
            {
                JournalStore store(path);
                QVERIFY(store.write(minutes(0, 3000)));
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 5 * 4096);
            f.seek(3 * 4096);
            f.write(QByteArray(4096, char(0x5a)));
        }
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        JournalStore store(path);
        Told told;
        told.attach(store);
        QVERIFY(store.write(minutes(10000, 2)));
        QVERIFY(store.write(minutes(10002, 2)));
        QCOMPARE(told.problems.size(), 1);
        QVERIFY2(told.problems[0].contains(QStringLiteral("damaged")),
                 qPrintable(told.problems[0]));
        QFile kept(path + QStringLiteral(".damaged"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
        store.close();
        RawDb db(path);
        QCOMPARE(db.one(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM minutes")).toInt(), 4);
    }

    // A folder that cannot be written stops the writing with one message; the
    // minutes wait and go in once the folder can be written again.
    void readOnlyFolder()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("journal"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/journal.sqlite");
        {
            JournalStore first(path);
            QVERIFY(first.write(minutes(0, 1)));
        }
        const auto setWritable = [&folder](bool writable) {
            if (privateMounts) {
                // Root ignores permissions: a read-only mount of the folder.
                const QByteArray f = folder.toLocal8Bit();
                if (!writable
                    && ::mount(f.constData(), f.constData(), nullptr, MS_BIND, nullptr) != 0)
                    return false;
                return ::mount(nullptr, f.constData(), nullptr,
                               MS_REMOUNT | MS_BIND | (writable ? 0 : MS_RDONLY), nullptr)
                       == 0;
            }
            return ::chmod(folder.toLocal8Bit().constData(), writable ? 0755 : 0555) == 0;
        };
        if (!privateMounts && ::geteuid() == 0)
            QSKIP("root without a private mount namespace: no read-only folder to be had");
        QVERIFY(setWritable(false));
        JournalStore store(path);
        Told told;
        told.attach(store);
        QVERIFY(!store.write(minutes(1, 1)));
        QVERIFY(!store.write(minutes(2, 1)));
        QCOMPARE(told.problems.size(), 1);
        QCOMPARE(store.waitingMinutes(), 2);
        QVERIFY(setWritable(true));
        QVERIFY(store.write(minutes(3, 1)));
        QCOMPARE(told.recoveries.size(), 1);
        QCOMPARE(told.problems.size(), 1);
        QCOMPARE(store.waitingMinutes(), 0);
        store.close();
        if (privateMounts)
            ::umount2(folder.toLocal8Bit().constData(), MNT_DETACH);
        RawDb db(path);
        QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM minutes")).toInt(), 4);
    }

    // A full disk stops the writing with one message; freeing space resumes it
    // with nothing lost.
    void fullDisk()
    {
        if (!privateMounts)
            QSKIP("needs root for a small file system of its own");
        QTemporaryDir dir;
        const QByteArray mountPoint = dir.path().toLocal8Bit();
        QVERIFY(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") == 0);
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        const QString filler = dir.filePath(QStringLiteral("filler"));
        int written = 0;
        {
            JournalStore store(path);
            Told told;
            told.attach(store);
            QVERIFY(store.write(minutes(0, 100)));
            written += 100;
            {
                QFile f(filler);
                QVERIFY(f.open(QIODevice::WriteOnly));
                const QByteArray block(4096, 'f');
                while (f.write(block) == block.size() && f.flush()) {}
            }
            bool failed = false;
            for (int i = 0; i < 200 && !failed; ++i) {
                failed = !store.write(minutes(written, 50));
                written += 50;
            }
            QVERIFY(failed);
            QVERIFY(!store.write(minutes(written, 1)));
            ++written;
            QCOMPARE(told.problems.size(), 1);
            QVERIFY2(told.problems[0].contains(QStringLiteral("full")),
                     qPrintable(told.problems[0]));
            QVERIFY(QFile::remove(filler));
            QVERIFY(store.write(minutes(written, 1)));
            ++written;
            QCOMPARE(told.recoveries.size(), 1);
        }
        {
            RawDb db(path);
            QCOMPARE(db.one(QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
            QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM minutes")).toInt(), written);
        }
        QCOMPARE(::umount2(mountPoint.constData(), MNT_DETACH), 0);
    }

    // The writing thread takes batches in order, tells of trouble on the
    // thread that made it, and writes what is queued before it ends.
    void writerThread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        }
        JournalWriter writer(path, 400);
        QSignalSpy problems(&writer, &JournalWriter::problem);
        writer.start();
        for (int i = 0; i < 50; ++i)
            writer.submit(minutes(i, 1));
        QVERIFY(problems.wait(10000));
        QVERIFY(problems[0][0].toString().contains(QStringLiteral("damaged")));
        QVERIFY(writer.stop(10000));
        writer.submit(minutes(50, 1)); // after the stop: dropped
        QVERIFY(writer.stop(0));
        RawDb db(path);
        QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM minutes")).toInt(), 50);
        QCOMPARE(db.one(QStringLiteral("SELECT (max(minute_ms) - min(minute_ms)) / 60000 FROM "
                                       "minutes"))
                     .toInt(),
                 49);
    }

    // A writer that goes while its thread still has work leaves it to finish.
    void writerGoesFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        {
            JournalWriter writer(path, 400);
            writer.start();
            for (int i = 0; i < 200; ++i)
                writer.submit(minutes(i * 10, 10));
        }
        RawDb db(path);
        QCOMPARE(db.one(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // Clearing empties the history but keeps the outage still going on and a
    // file that takes the next minutes as before.
    void clearing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        JournalStore store(path);
        JournalBatch b = minutes(0, 500);
        b.outages.push_back(
            Outage{0, kBase, kBase + 1000, QStringLiteral("8.8.8.8"), OutageScope::Local, false});
        b.outages.push_back(Outage{0, kBase + 90000, std::nullopt, QStringLiteral("8.8.8.8"),
                                   OutageScope::Internet, false});
        b.changes.push_back({kBase, ChangeKind::Target, QString(), QStringLiteral("8.8.8.8")});
        b.changes.push_back(
            {kBase, ChangeKind::PublicAddress, QString(), QStringLiteral("203.0.113.9")});
        QVERIFY(store.write(b));
        const int pagesBefore = RawDb(path).one(QStringLiteral("PRAGMA page_count")).toInt();

        QString error;
        QVERIFY2(store.clear(&error), qPrintable(error));
        {
            RawDb db(path);
            QCOMPARE(db.one(QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
            QCOMPARE(db.one(QStringLiteral("PRAGMA user_version")).toInt(), kSchemaVersion);
            QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM minutes")).toInt(), 0);
            QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM changes")).toInt(), 0);
            QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM targets")).toInt(), 0);
            QCOMPARE(
                db.one(QStringLiteral("SELECT group_concat(start_ms) FROM outages")).toLongLong(),
                kBase + 90000);
            // Compacted: the pages of the deleted rows are given back.
            const int pagesAfter = db.one(QStringLiteral("PRAGMA page_count")).toInt();
            QVERIFY2(pagesAfter < pagesBefore,
                     qPrintable(QStringLiteral("%1 -> %2 pages").arg(pagesBefore).arg(pagesAfter)));
        }

        // The next minutes go in, the open outage ends, and a change compares
        // with nothing before it.
        JournalBatch next = minutes(600, 2);
        next.outages.push_back(Outage{0, kBase + 90000, kBase + 600 * kMinuteMs,
                                      QStringLiteral("8.8.8.8"), OutageScope::Internet, false});
        next.changes.push_back(
            {kBase + 1, ChangeKind::Target, QStringLiteral("8.8.8.8"), QStringLiteral("1.1.1.1")});
        QVERIFY(store.write(next));
        store.close();
        RawDb db(path);
        QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM minutes")).toInt(), 2);
        QCOMPARE(
            db.one(QStringLiteral("SELECT count(*) FROM outages WHERE end_ms IS NOT NULL")).toInt(),
            1);
        QCOMPARE(
            db.one(QStringLiteral("SELECT old_value || '>' || new_value FROM changes")).toString(),
            QStringLiteral("8.8.8.8>1.1.1.1"));
    }

    // The writer clears in order with its batches: what came before goes,
    // what comes after stays; the answer comes on the writer's thread.
    void writerClearsInOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        JournalWriter writer(path, 400);
        writer.start();
        for (int i = 0; i < 20; ++i)
            writer.submit(minutes(i, 1));
        QStringList answers;
        Qt::HANDLE answeredOn = nullptr;
        writer.clear([&](const QString &error) {
            answers << error;
            answeredOn = QThread::currentThreadId();
        });
        writer.submit(minutes(20, 3));
        QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{QString()}, 20000);
        QCOMPARE(answeredOn, QThread::currentThreadId());
        QVERIFY(writer.stop(20000));
        RawDb db(path);
        QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM minutes")).toInt(), 3);
        QCOMPARE(db.one(QStringLiteral("SELECT min(minute_ms) FROM minutes")).toLongLong(),
                 kBase + 20 * kMinuteMs);
    }

    // Minute rows older than the days to keep go; outages and changes stay.
    void oldMinutesDropped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        JournalStore store(path, 2);
        JournalBatch old = minutes(0, 3);
        old.outages.push_back(
            Outage{0, kBase, kBase + 1000, QStringLiteral("8.8.8.8"), OutageScope::Local, false});
        QVERIFY(store.write(old));
        // Three days later: the first write of a run prunes.
        JournalStore later(path, 2);
        QVERIFY(later.write(minutes(3 * 1440, 2)));
        later.close();
        store.close();
        RawDb db(path);
        QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM minutes")).toInt(), 2);
        QCOMPARE(db.one(QStringLiteral("SELECT count(*) FROM outages")).toInt(), 1);
    }
};

int main(int argc, char **argv)
{
    // As root, a mount namespace of its own (before any thread exists) lets
    // the test mount small and read-only file systems.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        privateMounts = true;
    QCoreApplication app(argc, argv);
    JournalStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "journal_store_test.moc"
