// The metrics file for node_exporter's textfile collector: written on the
// workers, whole or not at all, again at once when the connection's state
// changes, removed when switched off or moved and at the end; a folder that
// cannot be written is told once and taken up again when it can be.

#include "core/monitor_notifier.h"
#include "fakes.h"
#include "metrics/metrics_exports.h"
#include "metrics/metrics_textfile.h"
#include "platform/linux/thread_workers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace quovex;

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

/** Exports with the file switched on in a folder of their own, on workers the
 *  test runs by hand. */
struct Rig {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("textfile"));
    QString path = folder + QStringLiteral("/quovex.prom");
    testing::FakeClock clock;
    core::MonitorNotifier notifier;
    testing::FakeWorkers workers;
    metrics::MetricsExports exports{clock, notifier, workers, QStringLiteral("1.0.0.0"), 3600000};
    QStringList problems, recoveries;

    Rig()
    {
        QDir().mkpath(folder);
        exports.textfile().onProblem = [this](const QString &text) { problems << text; };
        exports.textfile().onRecovered = [this](const QString &text) { recoveries << text; };
    }
};

} // namespace

class MetricsTextfileTest : public QObject {
    Q_OBJECT

private slots:
    void writtenOnWorkersAndAgainWhenUpChanges()
    {
        Rig rig;
        QCOMPARE(rig.exports.apply(QString(), rig.folder), QString());
        QVERIFY(rig.exports.anyOn());
        QVERIFY(!QFile::exists(rig.path)); // nothing on the interface thread
        QCOMPARE(rig.workers.queue.size(), size_t(1));
        rig.workers.runAll();
        QVERIFY(read(rig.path).contains("\nquovex_up 0\n"));

        emit rig.notifier.connectionChanged(true);
        QCOMPARE(rig.workers.queue.size(), size_t(1));
        rig.workers.runAll();
        QVERIFY(read(rig.path).contains("\nquovex_up 1\n"));
        // The same state again is no reason for a write.
        emit rig.notifier.connectionChanged(true);
        QVERIFY(rig.workers.queue.empty());
    }

    // While a write is in hand, what is asked meanwhile waits for it, and a
    // state that changes twice is written once, as it is by then.
    void oneWriteAtATime()
    {
        Rig rig;
        rig.exports.apply(QString(), rig.folder);
        emit rig.notifier.connectionChanged(true);
        emit rig.notifier.connectionChanged(false);
        QCOMPARE(rig.workers.queue.size(), size_t(1));
        rig.workers.runNext();
        QCOMPARE(rig.workers.queue.size(), size_t(1));
        emit rig.notifier.connectionChanged(true);
        rig.workers.runAll();
        QVERIFY(read(rig.path).contains("\nquovex_up 1\n"));
    }

    void writtenEveryInterval()
    {
        QTemporaryDir dir;
        testing::FakeWorkers workers;
        metrics::MetricsTextfile textfile(
            workers, [] { return metrics::MetricsSnapshot{}; }, 20);
        textfile.setFolder(dir.path());
        workers.runAll();
        QTRY_COMPARE(workers.queue.size(), size_t(1));
        workers.runAll();
        QTRY_COMPARE(workers.queue.size(), size_t(1));
    }

    void missingFolderToldOnceAndTakenUpAgain()
    {
        Rig rig;
        QVERIFY(QDir(rig.folder).removeRecursively());
        rig.exports.apply(QString(), rig.folder);
        rig.workers.runAll();
        QCOMPARE(rig.problems.size(), 1);
        QVERIFY2(rig.problems.first().contains(rig.path), qPrintable(rig.problems.first()));
        emit rig.notifier.connectionChanged(true);
        rig.workers.runAll();
        QCOMPARE(rig.problems.size(), 1);
        QVERIFY(rig.recoveries.isEmpty());

        QVERIFY(QDir().mkpath(rig.folder));
        emit rig.notifier.connectionChanged(false);
        rig.workers.runAll();
        QCOMPARE(rig.recoveries.size(), 1);
        QVERIFY(read(rig.path).contains("\nquovex_up 0\n"));
        // A new failure is a new series: told again.
        QVERIFY(QDir(rig.folder).removeRecursively());
        emit rig.notifier.connectionChanged(true);
        rig.workers.runAll();
        QCOMPARE(rig.problems.size(), 2);
    }

    void removedWhenSwitchedOffOrMoved()
    {
        Rig rig;
        const QString other = rig.dir.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        rig.exports.apply(QString(), rig.folder);
        rig.workers.runAll();
        QVERIFY(QFile::exists(rig.path));

        rig.exports.apply(QString(), other);
        rig.workers.runAll();
        QVERIFY(!QFile::exists(rig.path));
        QVERIFY(QFile::exists(other + QStringLiteral("/quovex.prom")));

        rig.exports.apply(QString(), QString());
        QVERIFY(!rig.exports.anyOn());
        rig.workers.runAll();
        QVERIFY(!QFile::exists(other + QStringLiteral("/quovex.prom")));
        QVERIFY(QDir(other).isEmpty());
        // Switched off, a change of state writes nothing.
        emit rig.notifier.connectionChanged(true);
        QVERIFY(rig.workers.queue.empty());
    }

    // Switched off while its write is in hand: the file goes after the write.
    void switchedOffDuringAWrite()
    {
        Rig rig;
        rig.exports.apply(QString(), rig.folder);
        platform::Workers::HandBack back = rig.workers.takeAndRun();
        rig.exports.apply(QString(), QString());
        QVERIFY(rig.workers.queue.empty());
        back();
        rig.workers.runAll();
        QVERIFY(!QFile::exists(rig.path));
    }

    // The end of the program removes the file at once, also one whose write
    // has not handed back, and nothing is written afterwards.
    void finishRemovesTheFile()
    {
        Rig rig;
        rig.exports.apply(QString(), rig.folder);
        rig.workers.runAll();
        emit rig.notifier.connectionChanged(true);
        platform::Workers::HandBack back = rig.workers.takeAndRun();
        QVERIFY(QFile::exists(rig.path));
        rig.exports.finish(1000);
        QVERIFY(!QFile::exists(rig.path));
        back();
        emit rig.notifier.connectionChanged(false);
        rig.workers.runAll();
        QVERIFY(!QFile::exists(rig.path));
    }

    // A reader that keeps reading while the file is written again and again
    // (on real worker threads) only ever finds a whole file.
    void readerNeverSeesHalfAFile()
    {
        QTemporaryDir dir;
        // A copy of its own: the workers let go of it in code a thread
        // checker sees, which the temporary folder's own string is not.
        const QString folder(dir.path().constData(), dir.path().size());
        const QString path = folder + QStringLiteral("/quovex.prom");
        platform::ThreadWorkers workers;
        metrics::MetricsSnapshot big;
        big.version = QStringLiteral("1.0.0.0");
        big.target = QString(200000, u'x'); // many pages, so a torn write would show
        metrics::MetricsTextfile textfile(workers, [&big] { return big; });
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0}, torn{0};
        std::thread reader([&] {
            while (!stop) {
                const QByteArray text = read(path);
                if (text.isEmpty())
                    continue;
                ++reads;
                if (!text.endsWith("quovex_build_info{version=\"1.0.0.0\"} 1\n")
                    || !text.startsWith("# HELP quovex_up "))
                    ++torn;
            }
        });
        textfile.setFolder(folder);
        for (int i = 0; i < 40; ++i) {
            textfile.writeNow();
            QTest::qWait(5);
        }
        QTRY_VERIFY(reads > 20);
        stop = true;
        reader.join();
        QCOMPARE(torn.load(), 0);
        textfile.finish(5000);
        QVERIFY(!QFile::exists(path));
        workers.shutdown();
    }
};

QTEST_GUILESS_MAIN(MetricsTextfileTest)
#include "metrics_textfile_test.moc"
