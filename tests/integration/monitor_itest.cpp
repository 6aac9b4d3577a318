// The whole monitor (cycle, real echo sockets, real worker threads) against a
// host in the test's private network: it comes online, is confirmed, and turns
// offline when the host stops answering; stopping with pings still out is safe.

#include "core/monitor.h"
#include "cycle_driver.h"
#include "netns.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_resolver.h"
#include "platform/linux/thread_workers.h"

#include <QCoreApplication>
#include <QTest>

using namespace quovex;
using testing::runCycles;

namespace {

const QString kTarget = QStringLiteral("10.77.0.2");

QString responderPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/icmp_responder");
}

} // namespace

class MonitorITest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        auto &lab = testing::NetLab::instance();
        lab.addAddress(kTarget);
        QVERIFY(
            lab.setSysctl(QStringLiteral("net.ipv4.icmp_echo_ignore_all"), QStringLiteral("1")));
    }

    void onlineThenOfflineWhenTheHostFallsSilent()
    {
        auto &lab = testing::NetLab::instance();
        const pid_t responder = lab.spawn(
            {responderPath(), QStringLiteral("--host"), kTarget + QStringLiteral("=3")});
        QTest::qWait(300);

        platform::LinuxClock clock;
        platform::LinuxEchoService echo(400);
        platform::LinuxResolver resolver;
        auto workers = std::make_unique<platform::ThreadWorkers>();
        auto m = std::make_unique<core::Monitor>(core::Services{clock, echo, resolver, *workers});
        m->initialize();
        settings::PersistedState state = m->persistedState();
        state.currentTarget = kTarget;
        m->applyPersisted(state);
        m->settings().pingInterval = 1000;
        m->start();

        QVERIFY(runCycles(
            *m, [&] { return m->connection().isOnline(); }, 5000));
        // The first result is never judged: online comes with the second answer.
        QVERIFY(m->pings().history()[2000].number >= 2);
        QCOMPARE(m->pings().history()[2000].rtt >= 0, true);
        QCOMPARE(m->pings().history()[2000].ip, kTarget);
        QVERIFY(runCycles(
            *m, [&] { return m->connection().onlineCount() >= 3; }, 5000));

        lab.stop(responder);
        QVERIFY(runCycles(
            *m, [&] { return m->connection().isOffline(); }, 8000));
        QCOMPARE(m->connection().onlineCount(), 0);
        QCOMPARE(m->pings().history()[2000].rtt, -1);
        QCOMPARE(m->pings().history()[2000].status, platform::echo_status::ReqTimedOut);

        // Close with pings still out, one sent from the cycle and one on a
        // worker (the beep wants its answer at once): nothing of them may run
        // against a monitor that is gone.
        m->tick();
        m->startPing();
        QVERIFY(m->pings().pendingEchoCount() > 0);
        m->settings().pingBeep = true;
        m->startPing();
        QVERIFY(workers->outstanding() > 0);
        m.reset();
        // The echo, resolver and clock of this frame must outlive the pings still out.
        QTRY_COMPARE_WITH_TIMEOUT(workers->outstanding(), 0, 10000);
        workers.reset();
        QTest::qWait(600);
    }
};

QUOVEX_NETNS_TEST_MAIN(MonitorITest)
#include "monitor_itest.moc"
