// Worker threads with hand-backs, and the single-instance lock.

#include "platform/linux/linux_clock.h"
#include "platform/linux/thread_workers.h"
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quovex::platform;

class PlatformServicesTest : public QObject {
    Q_OBJECT
private slots:
    void handBackRunsOnInterfaceThread()
    {
        ThreadWorkers workers;
        std::atomic<bool> workOnOtherThread{false};
        QThread *handBackThread = nullptr;
        QThread *const mainThread = QThread::currentThread();
        workers.start([&]() -> Workers::HandBack {
            workOnOtherThread = QThread::currentThread() != mainThread;
            return [&] { handBackThread = QThread::currentThread(); };
        });
        QTRY_VERIFY(handBackThread != nullptr);
        QVERIFY(workOnOtherThread);
        QCOMPARE(handBackThread, mainThread);
        QTRY_COMPARE(workers.outstanding(), 0);
    }

    // Threads are kept for the next piece; a piece never waits for another's
    // long work while the pool may grow; beyond the bound it waits its turn.
    void poolReusesAndBounds_data()
    {
        QTest::addColumn<int>("maxThreads");
        QTest::addColumn<int>("blocked"); // pieces that block until released
        QTest::addColumn<bool>("quickRunsAtOnce");
        QTest::newRow("room left: a quick piece runs beside a blocked one") << 3 << 1 << true;
        QTest::newRow("bound reached: the quick piece waits") << 2 << 2 << false;
    }
    void poolReusesAndBounds()
    {
        QFETCH(int, maxThreads);
        QFETCH(int, blocked);
        QFETCH(bool, quickRunsAtOnce);
        ThreadWorkers workers(maxThreads, 60000);
        std::atomic<bool> release{false};
        std::atomic<int> running{0}, most{0};
        for (int i = 0; i < blocked; ++i)
            workers.start([&]() -> Workers::HandBack {
                most = std::max(most.load(), ++running);
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --running;
                return {};
            });
        std::atomic<bool> quickDone{false};
        workers.start([&]() -> Workers::HandBack {
            quickDone = true;
            return {};
        });
        if (quickRunsAtOnce)
            QTRY_VERIFY_WITH_TIMEOUT(quickDone, 10000);
        else {
            QTest::qWait(300);
            QVERIFY(!quickDone);
        }
        release = true;
        QTRY_COMPARE_WITH_TIMEOUT(workers.outstanding(), 0, 10000);
        QVERIFY(most <= maxThreads);

        // Sequential pieces now run on the threads already there.
        std::mutex mutex;
        std::set<std::thread::id> ids;
        for (int i = 0; i < 20; ++i) {
            workers.start([&]() -> Workers::HandBack {
                std::lock_guard lock(mutex);
                ids.insert(std::this_thread::get_id());
                return {};
            });
            QTRY_COMPARE_WITH_TIMEOUT(workers.outstanding(), 0, 10000);
        }
        QVERIFY(int(ids.size()) <= maxThreads);
    }

    void lateHandBacksAreDropped()
    {
        // Shut down, and destroyed, while the work is still out: nothing runs
        // afterwards and nothing touches the freed object.
        // The work waits for a gate rather than a fixed time, so that a slow
        // machine (or a sanitizer) cannot let it end before the check.
        auto ran = std::make_shared<std::atomic<int>>(0);
        auto gate = std::make_shared<std::atomic<bool>>(false);
        {
            ThreadWorkers workers;
            for (int i = 0; i < 4; ++i)
                workers.start([ran, gate]() -> Workers::HandBack {
                    while (!gate->load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return [ran] { ++*ran; };
                });
            QCOMPARE(workers.outstanding(), 4);
        }
        gate->store(true);
        QTest::qWait(300);
        QCOMPARE(ran->load(), 0);
    }

    void handBackPostedBeforeShutdownIsDropped()
    {
        ThreadWorkers workers;
        std::atomic<bool> done{false};
        bool ran = false;
        workers.start([&]() -> Workers::HandBack {
            done = true;
            return [&] { ran = true; };
        });
        while (!done || workers.outstanding() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        workers.shutdown(); // the hand-back is queued but not yet run
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    // A hand-back kept for the cycle waits for abholen(), however many events
    // run meanwhile; after shutdown() it is dropped like a posted one.
    void handBackForTheCycleWaitsForCollect_data()
    {
        QTest::addColumn<bool>("shutDownFirst");
        QTest::newRow("fetched by the cycle") << false;
        QTest::newRow("shut down before the cycle") << true;
    }
    void handBackForTheCycleWaitsForCollect()
    {
        QFETCH(bool, shutDownFirst);
        ThreadWorkers workers;
        int ran = 0;
        for (int i = 0; i < 3; ++i)
            workers.startForTick([&ran]() -> Workers::HandBack { return [&ran] { ++ran; }; });
        QTRY_COMPARE(workers.outstanding(), 0);
        QTest::qWait(50);
        QCOMPARE(ran, 0);
        if (shutDownFirst)
            workers.shutdown();
        workers.collectHandBacks();
        QCOMPARE(ran, shutDownFirst ? 0 : 3);
        workers.collectHandBacks();
        QCOMPARE(ran, shutDownFirst ? 0 : 3);
    }

    void clockFromMeasuredTime_data()
    {
        QTest::addColumn<qulonglong>("ticks");
        QTest::addColumn<double>("microseconds");
        QTest::addColumn<double>("mhz");
        QTest::newRow("woken on time") << 300000000ull << 100000.0 << 3000.0;
        // A fixed 100 ms would give 6000 MHz and twice the cycle period.
        QTest::newRow("woken 100 ms late") << 600000000ull << 200000.0 << 3000.0;
        QTest::newRow("more ticks than 32 bits hold") << 9000000000ull << 3000000.0 << 3000.0;
        QTest::newRow("no time measured") << 5ull << 0.0 << 0.0;
    }
    void clockFromMeasuredTime()
    {
        QFETCH(qulonglong, ticks);
        QFETCH(double, microseconds);
        QFETCH(double, mhz);
        QCOMPARE(clockRateFromTicks(ticks, microseconds), mhz);
    }

    void clockFromCpuinfo_data()
    {
        QTest::addColumn<QByteArray>("cpuinfo");
        QTest::addColumn<double>("mhz");
        QTest::newRow("first processor's line") << QByteArray(
            "processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2400.125\n\nprocessor\t: 1\ncpu MHz\t\t: 800.000\n")
                                                << 2400.125;
        QTest::newRow("no clock line (arm)")
            << QByteArray("processor\t: 0\nBogoMIPS\t: 50.00\n") << 0.0;
        QTest::newRow("a line without a number, then one with")
            << QByteArray("cpu MHz\t: unknown\ncpu MHz\t: 1800\n") << 1800.0;
        QTest::newRow("empty") << QByteArray() << 0.0;
    }
    void clockFromCpuinfo()
    {
        QFETCH(QByteArray, cpuinfo);
        QFETCH(double, mhz);
        QCOMPARE(mhzFromCpuinfo(cpuinfo), mhz);
    }

    // The zone's offset is asked once per minute of UTC time; a new offset
    // (summer time, another zone) shows from the first reading of its minute.
    void localTimeAsksTheZoneOncePerMinute()
    {
        int asked = 0;
        int offset = 3600;
        LocalTimeCache localTime([&](const QDateTime &) {
            ++asked;
            return offset;
        });
        const QDateTime t0(QDate(2026, 3, 29), QTime(0, 59, 58), Qt::UTC);
        QCOMPARE(localTime.fromUtc(t0).time(), QTime(1, 59, 58));
        QCOMPARE(localTime.fromUtc(t0.addSecs(1)).time(), QTime(1, 59, 59));
        QCOMPARE(asked, 1);
        offset = 7200; // summer time from 01:00 UTC
        const QDateTime t1 = t0.addSecs(2);
        QCOMPARE(localTime.fromUtc(t1).time(), QTime(3, 0, 0));
        QCOMPARE(localTime.fromUtc(t1), t1); // the same instant
        QCOMPARE(asked, 2);

        // The real clock follows the system's zone, here one without a file.
        const QByteArray alt = qgetenv("TZ");
        qputenv("TZ", "QVX-5:30");
        LinuxClock clock;
        const QDateTime now = clock.now();
        const qint64 distance = now.msecsTo(QDateTime::currentDateTimeUtc());
        if (alt.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", alt);
        QCOMPARE(now.offsetFromUtc(), 5 * 3600 + 1800);
        QVERIFY(distance >= 0 && distance < 2000);
    }

    void secondInstanceRaisesTheFirst()
    {
        QTemporaryDir dir;
        auto first = std::make_unique<SingleInstance>(QStringLiteral("quovex"), dir.path());
        QVERIFY(first->acquire());
        QSignalSpy raised(first.get(), &SingleInstance::raiseRequested);

        SingleInstance second(QStringLiteral("quovex"), dir.path());
        QVERIFY(!second.acquire());
        QTRY_COMPARE(raised.count(), 1);

        SingleInstance elsewhere(QStringLiteral("quovex"), dir.path() + QStringLiteral("/other"));
        QVERIFY(elsewhere.acquire()); // another runtime folder is another session

        first.reset(); // the lock goes with its holder
        SingleInstance third(QStringLiteral("quovex"), dir.path());
        QVERIFY(third.acquire());
    }

    void fallbackFolderChecks_data()
    {
        QTest::addColumn<QString>("prepare"); // what is at the folder's place beforehand
        QTest::addColumn<bool>("accepted");
        QTest::newRow("missing: created closed to others") << "" << true;
        QTest::newRow("own folder closed to others") << "dir700" << true;
        QTest::newRow("own folder open to the group") << "dir750" << false;
        QTest::newRow("own folder open to all") << "dir777" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("a link to an own private folder") << "link" << false;
        QTest::newRow("another user's folder") << "foreign" << false;
    }
    void fallbackFolderChecks()
    {
        QFETCH(QString, prepare);
        QFETCH(bool, accepted);
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("quovex-%1").arg(getuid()));
        const QByteArray p = QFile::encodeName(path);
        if (prepare.startsWith(QLatin1String("dir"))) {
            QVERIFY(::mkdir(p.constData(), 0700) == 0);
            QVERIFY(::chmod(p.constData(), mode_t(prepare.mid(3).toInt(nullptr, 8))) == 0);
        } else if (prepare == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (prepare == QLatin1String("link")) {
            const QByteArray target = QFile::encodeName(tmp.filePath(QStringLiteral("real")));
            QVERIFY(::mkdir(target.constData(), 0700) == 0);
            QVERIFY(::symlink(target.constData(), p.constData()) == 0);
        } else if (prepare == QLatin1String("foreign")) {
            if (getuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(::mkdir(p.constData(), 0700) == 0);
            QVERIFY(::chown(p.constData(), 65534, 65534) == 0);
        }
        QString reason;
        QCOMPARE(ensurePrivateFolder(path, &reason), accepted);
        QCOMPARE(reason.isEmpty(), accepted);
        if (accepted) {
            struct stat st {};
            QVERIFY(::lstat(p.constData(), &st) == 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        }

        // Without XDG_RUNTIME_DIR the lock lives there, or the start is refused
        // with the reason instead of passing for "another instance runs".
        const bool xdgSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        SingleInstance instance(QStringLiteral("quovex"), QString(), tmp.path());
        if (xdgSet)
            qputenv("XDG_RUNTIME_DIR", xdg);
        QCOMPARE(instance.acquire(), accepted);
        QCOMPARE(instance.error().isEmpty(), accepted);
    }

    void lockThatCannotBeTakenIsAnError()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("plain")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The runtime folder cannot exist below a plain file.
        SingleInstance instance(QStringLiteral("quovex"), file.fileName() + QStringLiteral("/run"));
        QVERIFY(!instance.acquire());
        QVERIFY2(instance.error().contains(QStringLiteral("quovex.lock")),
                 qPrintable(instance.error()));

        // Another instance holding the lock is no error.
        SingleInstance first(QStringLiteral("quovex"), dir.path());
        QVERIFY(first.acquire());
        SingleInstance second(QStringLiteral("quovex"), dir.path());
        QVERIFY(!second.acquire());
        QVERIFY(second.error().isEmpty());
    }

    // A holder of the lock that does not listen (its listen failed, or it hangs
    // with its socket gone) cannot be brought to the front: that is an error
    // with its reason, not the quiet end of a start that did its job.
    void firstInstanceOutOfReachIsAnError()
    {
        QTemporaryDir dir;
        const QByteArray lockPath = QFile::encodeName(dir.filePath(QStringLiteral("quovex.lock")));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        auto closeFd = qScopeGuard([fd] { ::close(fd); });
        QVERIFY(::flock(fd, LOCK_EX | LOCK_NB) == 0);

        SingleInstance second(QStringLiteral("quovex"), dir.path());
        QVERIFY(!second.acquire());
        QVERIFY2(second.error().contains(dir.filePath(QStringLiteral("quovex.sock"))),
                 qPrintable(second.error()));
    }
};

QTEST_GUILESS_MAIN(PlatformServicesTest)
#include "platform_services_test.moc"
