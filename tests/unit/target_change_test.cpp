// A change of the ping target by the target test must hold against results
// that were under way while it happened: pings launched for the old target and
// a route trace that looked for a nearer default target.

#include "core/monitor.h"
#include "fakes.h"

#include <QTest>

using namespace quovex;
using quovex::testing::answer;
using quovex::testing::ip4;

namespace {

struct Rig {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    core::Monitor m{core::Services{clock, echo, resolver, workers}};

    Rig()
    {
        clock.ms = 100000;
        for (uint32_t last : {5u, 6u})
            resolver.forward.insert(QStringLiteral("10.0.0.%1").arg(last), {ip4(10, 0, 0, last)});
        resolver.forward.insert(QStringLiteral("8.8.8.8"), {ip4(8, 8, 8, 8)});
        for (const QHostAddress &a : {ip4(8, 8, 8, 8), ip4(10, 0, 0, 5), ip4(10, 0, 0, 6)})
            echo.replies[a] = answer(a, 20);
        m.initialize();
        m.applyPersisted(m.persistedState());
        m.start();
        m.setOptionsOpen(true);
    }
    void cycle(uint32_t ms = 1500)
    {
        clock.advance(ms);
        m.tick();
    }
    /** Tests `ziel` and runs cycles until it is taken over. */
    void apply(const QString &target)
    {
        m.testTarget(target);
        for (int i = 0; i < 4 && m.targetTest().state() != core::TargetTestState::ShowingResult;
             ++i) {
            cycle();
            workers.runAll();
        }
        QCOMPARE(m.target().target(), target);
    }
    QHostAddress lastTarget() const { return echo.requests.back().destination; }
};

} // namespace

class TargetChangeTest : public QObject {
    Q_OBJECT
private slots:
    void pingInFlightKeepsNewTarget_data();
    void pingInFlightKeepsNewTarget();
    void traceGivesWayToChosenTarget();
};

void TargetChangeTest::pingInFlightKeepsNewTarget_data()
{
    QTest::addColumn<QString>("old");
    QTest::newRow("from the default target") << QString();
    QTest::newRow("from a chosen target") << QStringLiteral("10.0.0.6");
}

void TargetChangeTest::pingInFlightKeepsNewTarget()
{
    QFETCH(QString, old);
    Rig rig;
    if (!old.isEmpty())
        rig.apply(old);
    rig.workers.runAll();

    // One cycle launches a ping for the old target and the test of the new one.
    rig.m.testTarget(QStringLiteral("10.0.0.5"));
    rig.cycle();
    QVERIFY(rig.workers.queue.size() >= 2);
    const platform::Workers::HandBack oldPing = rig.workers.takeAndRun();
    rig.workers.runAll(); // the test answers
    QCOMPARE(rig.m.targetTest().state(), core::TargetTestState::Succeeded);
    rig.cycle(); // takes the new target over
    QCOMPARE(rig.m.target().pingAddress(), QStringLiteral("10.0.0.5"));

    oldPing(); // the old ping comes back late
    rig.workers.runAll();
    QCOMPARE(rig.m.target().pingAddress(), QStringLiteral("10.0.0.5"));
    QCOMPARE(rig.m.target().target(), QStringLiteral("10.0.0.5"));

    // The following pings go to the new target.
    for (int i = 0; i < 2; ++i) {
        rig.cycle(2500);
        rig.workers.runAll();
        QCOMPARE(rig.lastTarget(), ip4(10, 0, 0, 5));
    }
}

void TargetChangeTest::traceGivesWayToChosenTarget()
{
    Rig rig;
    // With the default target a trace result becomes the target.
    const uint32_t version = rig.m.target().changeCount();
    rig.m.onRouteTraceFinished(
        core::RouteHop{QStringLiteral("10.0.0.1"), QStringLiteral("hop.test")}, version);
    QCOMPARE(rig.m.target().pingAddress(), QStringLiteral("10.0.0.1"));
    QVERIFY(rig.m.target().targetFromRouteTrace());

    // A target chosen while a trace ran stays when the trace ends.
    Rig rig2;
    const uint32_t atStart = rig2.m.target().changeCount();
    rig2.apply(QStringLiteral("10.0.0.5"));
    rig2.m.onRouteTraceFinished(
        core::RouteHop{QStringLiteral("10.0.0.1"), QStringLiteral("hop.test")}, atStart);
    QCOMPARE(rig2.m.target().pingAddress(), QStringLiteral("10.0.0.5"));
    QVERIFY(!rig2.m.target().targetFromRouteTrace());
    rig2.cycle(2500);
    rig2.workers.runAll();
    QCOMPARE(rig2.lastTarget(), ip4(10, 0, 0, 5));
}

QTEST_GUILESS_MAIN(TargetChangeTest)
#include "target_change_test.moc"
