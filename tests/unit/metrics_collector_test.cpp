// The metrics as the collector keeps them from what the monitor tells: the
// echo counters and round trips, the judged state, the gateway while one is
// known, and each outage counted once it has ended, under the scope it had at
// its end; every change published for the exports' threads.

#include "core/monitor_notifier.h"
#include "fakes.h"
#include "metrics/metrics_collector.h"
#include "platform/echo.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quovex;
using journal::OutageScope;

namespace {

const QDateTime kStart(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
const QString kGateway = QStringLiteral("192.168.1.1");

struct Rig {
    testing::FakeClock clock;
    core::MonitorNotifier notifier;
    metrics::MetricsCollector collector{clock, QStringLiteral("1.2.3.4")};
    int number = 0;

    Rig()
    {
        clock.dateTime = kStart;
        collector.follow(notifier);
        emit notifier.targetChanged(QString(), QStringLiteral("8.8.8.8"));
    }
    const metrics::MetricsSnapshot &s() const { return collector.snapshot(); }
    void at(int seconds) { clock.dateTime = kStart.addSecs(seconds); }
    qint64 ms(int seconds) const { return kStart.addSecs(seconds).toMSecsSinceEpoch(); }

    /** A ping result `seconds` after the start: rtt in ms as the echo gave it,
     *  -1 lost; rttUs where the echo measured it. */
    void ping(int seconds, int rtt, int rttUs = -1, int status = platform::echo_status::Success)
    {
        at(seconds);
        core::PingResult r;
        r.number = ++number;
        r.rtt = rtt;
        r.rttUs = rttUs;
        r.status = rtt < 0 ? 11010 : status;
        r.sentAtMs = ms(seconds);
        emit notifier.pingRecorded(r);
    }
    void gateway(int seconds, bool answered, bool route = true, const QString &address = kGateway)
    {
        at(seconds);
        core::GatewayEcho g;
        g.sentAtMs = ms(seconds);
        g.gateway = address;
        g.routePresent = route;
        g.sent = route && !address.isEmpty();
        g.answered = answered;
        emit notifier.gatewayEchoed(g);
    }
    void connection(int seconds, bool online)
    {
        at(seconds);
        emit notifier.connectionChanged(online);
    }
};

} // namespace

class MetricsCollectorTest : public QObject {
    Q_OBJECT

private slots:
    void echoCountersAndRoundTrips()
    {
        Rig rig;
        QVERIFY(!rig.s().lastRttUs);
        rig.ping(1, 12, 12345);
        rig.ping(2, -1);
        // No µs from the echo: its ms stand in.
        rig.ping(3, 20);
        // Under a millisecond with success is an answer; 0 without is not.
        rig.ping(4, 0, 400);
        rig.ping(5, 0, -1, 11003);
        QCOMPARE(rig.s().echoRequests, quint64(5));
        QCOMPARE(rig.s().echoReplies, quint64(3));
        QCOMPARE(rig.s().rtt.count, quint64(3));
        QCOMPARE(rig.s().rtt.sumUs, qint64(12345 + 20000 + 400));
        QCOMPARE(rig.s().rtt.buckets[0], quint64(1)); // 0.4 ms
        QCOMPARE(rig.s().rtt.buckets[4], quint64(2)); // 12.3 and 20 ms: up to 25 ms
        QCOMPARE(rig.s().lastRttUs, std::optional<qint64>(400));
        QCOMPARE(rig.s().version, QStringLiteral("1.2.3.4"));
        QCOMPARE(rig.s().target, QStringLiteral("8.8.8.8"));
    }

    void upFollowsTheVerdictAndSignalsChangesOnly()
    {
        Rig rig;
        QSignalSpy changes(&rig.collector, &metrics::MetricsCollector::upChanged);
        QVERIFY(!rig.s().up);
        rig.connection(1, false); // a first verdict of offline changes nothing
        rig.connection(2, true);
        rig.connection(3, true);
        rig.connection(4, false);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).at(0).toBool(), true);
        QCOMPARE(changes.at(1).at(0).toBool(), false);
        QVERIFY(!rig.s().up);
        QVERIFY(!rig.collector.holder()->copy().up);
    }

    void gatewayOnlyWhileOneIsKnown_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("route");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("expected"); ///< -1 absent
        QTest::newRow("answered") << true << true << kGateway << 1;
        QTest::newRow("silent") << false << true << kGateway << 0;
        QTest::newRow("route gone") << false << false << kGateway << 0;
        QTest::newRow("no gateway known yet") << false << true << QString() << -1;
    }
    void gatewayOnlyWhileOneIsKnown()
    {
        QFETCH(bool, answered);
        QFETCH(bool, route);
        QFETCH(QString, address);
        QFETCH(int, expected);
        Rig rig;
        QVERIFY(!rig.s().gatewayUp);
        rig.gateway(1, answered, route, address);
        QCOMPARE(rig.s().gatewayUp.has_value(), expected >= 0);
        if (expected >= 0)
            QCOMPARE(*rig.s().gatewayUp, expected == 1);
    }

    void anotherGatewayIsUnknownUntilEchoed()
    {
        Rig rig;
        rig.gateway(1, true);
        emit rig.notifier.gatewayChanged(kGateway, QStringLiteral("10.0.0.1"));
        QVERIFY(!rig.s().gatewayUp);
        QVERIFY(!rig.collector.holder()->copy().gatewayUp);
    }

    // An outage is counted when it ends, with the scope it has then: the
    // gateway's answer turns an unknown start into the internet's side.
    void outageCountedAtItsEndWithItsFinalScope()
    {
        Rig rig;
        rig.ping(1, 20);
        rig.connection(1, true);
        rig.ping(10, -1);
        rig.connection(12, false);
        rig.ping(13, -1);
        rig.gateway(14, true);
        for (OutageScope scope : {OutageScope::Internet, OutageScope::Local, OutageScope::Unknown})
            QCOMPARE(rig.s().outagesOf(scope).count, quint64(0));
        rig.ping(40, 20);
        QSignalSpy changes(&rig.collector, &metrics::MetricsCollector::upChanged);
        // The file is written on the change of state: the outage is counted by then.
        connect(&rig.collector, &metrics::MetricsCollector::upChanged, &rig.collector, [&rig] {
            QCOMPARE(rig.collector.holder()->copy().outagesOf(OutageScope::Internet).count,
                     quint64(1));
        });
        rig.connection(41, true);
        QCOMPARE(changes.size(), 1);
        const metrics::OutageTotals internet = rig.s().outagesOf(OutageScope::Internet);
        QCOMPARE(internet.count, quint64(1));
        QCOMPARE(internet.ms, qint64(30000)); // from the first lost ping to the first answer
        QCOMPARE(rig.s().outagesOf(OutageScope::Unknown).count, quint64(0));
        QCOMPARE(rig.s().outagesOf(OutageScope::Local).count, quint64(0));

        // A second one, the route gone: local.
        rig.ping(50, -1);
        rig.connection(51, false);
        rig.gateway(52, false, false);
        rig.ping(55, 20);
        rig.connection(55, true);
        QCOMPARE(rig.s().outagesOf(OutageScope::Local).count, quint64(1));
        QCOMPARE(rig.s().outagesOf(OutageScope::Local).ms, qint64(5000));
        QCOMPARE(rig.s().outagesOf(OutageScope::Internet).count, quint64(1));
    }

    void everyChangeIsPublished()
    {
        Rig rig;
        rig.ping(1, 15, 15000);
        emit rig.notifier.publicAddressChanged(QString(), QStringLiteral("203.0.113.7"));
        rig.gateway(2, true);
        const metrics::MetricsSnapshot published = rig.collector.holder()->copy();
        QCOMPARE(published.echoReplies, quint64(1));
        QCOMPARE(published.lastRttUs, std::optional<qint64>(15000));
        QCOMPARE(published.publicAddress, QStringLiteral("203.0.113.7"));
        QCOMPARE(published.gatewayUp, std::optional<bool>(true));
        QCOMPARE(published.target, QStringLiteral("8.8.8.8"));
    }
};

QTEST_GUILESS_MAIN(MetricsCollectorTest)
#include "metrics_collector_test.moc"
