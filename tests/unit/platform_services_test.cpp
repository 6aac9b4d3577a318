// Worker threads with hand-backs, and the single-instance lock.

#include "platform/linux/thread_workers.h"
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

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
        QTest::addColumn<int>("blocked");      // pieces that block until released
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
        auto ran = std::make_shared<std::atomic<int>>(0);
        {
            ThreadWorkers workers;
            for (int i = 0; i < 4; ++i)
                workers.start([ran]() -> Workers::HandBack {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    return [ran] { ++*ran; };
                });
            QCOMPARE(workers.outstanding(), 4);
        }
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
};

QTEST_GUILESS_MAIN(PlatformServicesTest)
#include "platform_services_test.moc"
