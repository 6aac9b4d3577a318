// The one message per run when no echo socket opens, seen through the monitor
// cycle that keeps retrying.

#include "core/monitor.h"
#include "fakes.h"
#include "probes/echo_permission.h"

#include <QTest>

using namespace quovex;
using quovex::testing::ip4;

class EchoPermissionTest : public QObject {
    Q_OBJECT
private slots:
    void oncePerRun_data();
    void oncePerRun();
};

void EchoPermissionTest::oncePerRun_data()
{
    QTest::addColumn<int>("refusedFromCycle"); // -1: the socket always opens
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("offline");
    QTest::newRow("refused from the start: one message, stays offline") << 0 << 1 << true;
    QTest::newRow("opens: no message, online") << -1 << 0 << false;
    // Cycles 0 to 9 open the socket; the 30 cycles from 10 to 39 are refused and still give one
    // message.
    QTest::newRow("refused later: one message") << 10 << 1 << true;
}

void EchoPermissionTest::oncePerRun()
{
    QFETCH(int, refusedFromCycle);
    QFETCH(int, messages);
    QFETCH(bool, offline);

    testing::FakeClock clock;
    clock.ms = 100000;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    resolver.forward.insert(QStringLiteral("8.8.8.8"), {ip4(8, 8, 8, 8)});
    echo.fallback = {true, ip4(8, 8, 8, 8), 0, 20};
    QStringList shown;
    probes::EchoPermissionReporter reporter(echo, [&](const QString &text) { shown << text; });
    // The reporter wraps the fake echo and takes its place among the services, so the monitor's
    // own attempts to open pass through it.
    core::Monitor m{core::Services{clock, reporter, resolver, workers}};
    m.initialize();
    m.applyPersisted(m.persistedState());
    m.start();

    for (int cycle = 0; cycle < 40; ++cycle) {
        // With -1 the first test is false and no cycle is refused; with 0 the refusal holds from
        // the first cycle on.
        echo.openFails = refusedFromCycle >= 0 && cycle >= refusedFromCycle;
        clock.advance(1500);
        m.tick();
        // Queued work runs here, after the tick that asked for it, so a cycle has its results
        // before the next one.
        workers.runAll();
    }

    QCOMPARE(shown.size(), messages);
    // front() needs a filled list; a differing count has already ended the test above.
    if (messages) {
        QVERIFY(shown.front().contains(QLatin1String("net.ipv4.ping_group_range")));
        QVERIFY(shown.front().contains(QLatin1String("cap_net_raw+ep")));
    }
    QCOMPARE(m.connection().isOffline(), offline);
}

QTEST_GUILESS_MAIN(EchoPermissionTest)
#include "echo_permission_test.moc"
