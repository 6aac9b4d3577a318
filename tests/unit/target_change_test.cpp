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
        for (uint32_t a : {ip4(8, 8, 8, 8), ip4(10, 0, 0, 5), ip4(10, 0, 0, 6)})
            echo.replies[a] = answer(a, 20);
        m.FormCreate_init();
        m.pingZielNachLaden();
        m.FormCreate_start();
        m.optionen_offen_b = true;
    }
    void cycle(uint32_t ms = 1500)
    {
        clock.advance(ms);
        m.Timer1Timer();
    }
    /** Tests `ziel` and runs cycles until it is taken over. */
    void uebernehmen(const QString &ziel)
    {
        m.pingtestStarten(ziel);
        for (int i = 0; i < 4 && m.pingtest_status_i != 5; ++i) {
            cycle();
            workers.runAll();
        }
        QCOMPARE(m.ping_ipws, ziel);
    }
    uint32_t letztesZiel() const { return echo.requests.back().destination; }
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
    QTest::addColumn<QString>("alt");
    QTest::newRow("from the default target") << QString();
    QTest::newRow("from a chosen target") << QStringLiteral("10.0.0.6");
}

void TargetChangeTest::pingInFlightKeepsNewTarget()
{
    QFETCH(QString, alt);
    Rig rig;
    if (!alt.isEmpty())
        rig.uebernehmen(alt);
    rig.workers.runAll();

    // One cycle launches a ping for the old target and the test of the new one.
    rig.m.pingtestStarten(QStringLiteral("10.0.0.5"));
    rig.cycle();
    QVERIFY(rig.workers.queue.size() >= 2);
    const platform::Workers::HandBack alterPing = rig.workers.takeAndRun();
    rig.workers.runAll(); // the test answers
    QCOMPARE(rig.m.pingtest_status_i, 3);
    rig.cycle(); // takes the new target over
    QCOMPARE(rig.m.cs_tracert.lock()->ping_ip, QStringLiteral("10.0.0.5"));

    alterPing(); // the old ping comes back late
    rig.workers.runAll();
    QCOMPARE(rig.m.cs_tracert.lock()->ping_ip, QStringLiteral("10.0.0.5"));
    QCOMPARE(rig.m.ping_ipws, QStringLiteral("10.0.0.5"));

    // The following pings go to the new target.
    for (int i = 0; i < 2; ++i) {
        rig.cycle(2500);
        rig.workers.runAll();
        QCOMPARE(rig.letztesZiel(), ip4(10, 0, 0, 5));
    }
}

void TargetChangeTest::traceGivesWayToChosenTarget()
{
    Rig rig;
    // With the default target a trace result becomes the target.
    const uint32_t stand = rig.m.cs_tracert.lock()->ping_ziel_stand;
    rig.m.BinFertigTracert(QStringLiteral("10.0.0.1"), QStringLiteral("hop.test"), stand);
    QCOMPARE(rig.m.cs_tracert.lock()->ping_ip, QStringLiteral("10.0.0.1"));
    QVERIFY(rig.m.cs_tracert.lock()->tracert_ziel_b);

    // A target chosen while a trace ran stays when the trace ends.
    Rig rig2;
    const uint32_t beimStart = rig2.m.cs_tracert.lock()->ping_ziel_stand;
    rig2.uebernehmen(QStringLiteral("10.0.0.5"));
    rig2.m.BinFertigTracert(QStringLiteral("10.0.0.1"), QStringLiteral("hop.test"), beimStart);
    QCOMPARE(rig2.m.cs_tracert.lock()->ping_ip, QStringLiteral("10.0.0.5"));
    QVERIFY(!rig2.m.cs_tracert.lock()->tracert_ziel_b);
    rig2.cycle(2500);
    rig2.workers.runAll();
    QCOMPARE(rig2.letztesZiel(), ip4(10, 0, 0, 5));
}

QTEST_GUILESS_MAIN(TargetChangeTest)
#include "target_change_test.moc"
