// What the monitor tells a journal: its pings with microseconds and send
// times, the changes of state, target and gateway, and the gateway witness,
// which asks only the last known gateway, one echo at a time, at most every
// two seconds (every 20 s while all answer), and only while switched on.

#include "core/monitor.h"
#include "fakes.h"
#include "probe_fakes.h"

#include <QtTest>

using namespace quovex;
using testing::ip4;

namespace {

// The fakes answer only for addresses entered in their tables, so these constants serve both as
// keys for the scripted replies and as the expected destinations.
const QHostAddress kTarget = ip4(8, 8, 8, 8);
const QHostAddress kGateway = ip4(192, 168, 1, 1);
// The zone after the percent sign belongs to the address: the same fe80::1 on another link counts
// as a different router.
const QHostAddress kRouter(QStringLiteral("fe80::1%eth0"));

// A monitor on fake services that records each report its notifier makes, so that a test can
// compare whole sequences of reports rather than just the latest state.
struct Rig {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    testing::FakeNetworkInfo network;
    // Members are built in the order they are declared, so the fakes have to stay above the
    // monitor that is constructed from them.
    core::Monitor m{core::Services{clock, echo, resolver, workers, nullptr, &network}};
    std::vector<core::PingResult> pings;
    std::vector<core::GatewayEcho> echoes;
    QList<bool> states;
    QStringList targets, gateways;

    Rig()
    {
        clock.ms = 100000;
        resolver.forward.insert(QStringLiteral("8.8.8.8"), {kTarget});
        resolver.forward.insert(QStringLiteral("192.168.1.1"), {kGateway});
        // The last two numbers are the round trip in milliseconds and in microseconds; they come
        // back as rtt 20 and rttUs 20345.
        echo.replies[kTarget] = {true, kTarget, 0, 20, 20345};
        echo.replies[kGateway] = {true, kGateway, 0, 1, 912};
        network.gatewayTexts = {QStringLiteral("0.0.0.0"), QStringLiteral("192.168.1.1")};
        using N = core::MonitorNotifier;
        // The notifier is sender and context at once, so these connections end with it. They are
        // made before initialize() and start(), because a report sent during either call would
        // otherwise be missing from the lists.
        QObject *n = &m.notifier();
        QObject::connect(&m.notifier(), &N::pingRecorded, n,
                         [this](const core::PingResult &r) { pings.push_back(r); });
        QObject::connect(&m.notifier(), &N::gatewayEchoed, n,
                         [this](const core::GatewayEcho &e) { echoes.push_back(e); });
        QObject::connect(&m.notifier(), &N::connectionChanged, n,
                         [this](bool online) { states << online; });
        QObject::connect(&m.notifier(), &N::targetChanged, n,
                         [this](const QString &a, const QString &b) { targets << a + u'>' + b; });
        QObject::connect(&m.notifier(), &N::gatewayChanged, n,
                         [this](const QString &a, const QString &b) { gateways << a + u'>' + b; });
        m.initialize();
        m.start();
    }
    // Simulates time without waiting: the clock moves first so that the tick sees the new time,
    // then the workers run what the tick handed them. A result is thus ready for the following
    // tick, not for the one that asked for it.
    void cycles(int count, uint32_t ms)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(ms);
            m.tick();
            workers.runAll();
        }
    }
};

} // namespace

class JournalFeedTest : public QObject {
    Q_OBJECT

private slots:
    void reportsForTheJournal()
    {
        Rig r;
        r.cycles(10, 1000);
        QVERIFY(!r.pings.empty());
        QCOMPARE(r.pings.back().rtt, 20);
        QCOMPARE(r.pings.back().rttUs, 20345);
        const qint64 now = r.clock.dateTime.toMSecsSinceEpoch();
        // The send time is on the wall clock (dateTime), not the tick counter (ms). Two cycles of
        // 1000 ms give the allowed age of 2000 ms.
        QVERIFY(r.pings.back().sentAtMs <= now && r.pings.back().sentAtMs >= now - 2000);
        // Ten answered seconds give a single entry: the state is reported when it changes, not
        // with each ping.
        QCOMPARE(r.states, QList<bool>{true});
        QCOMPARE(r.targets, QStringList{QStringLiteral(">8.8.8.8")});
        QCOMPARE(r.gateways, QStringList{QStringLiteral(">192.168.1.1")});
        // Off by default: nothing goes to the gateway for the journal.
        QVERIFY(r.echoes.empty());

        // The target and the gateway fall silent: offline once; the host
        // queries' placeholder for "no gateway" is no change.
        r.echo.replies.clear();
        r.cycles(10, 1000);
        QCOMPARE(r.states, (QList<bool>{true, false}));
        // An unanswered ping has -1 here, which keeps it apart from a very fast answer.
        QCOMPARE(r.pings.back().rttUs, -1);
        QCOMPARE(r.gateways.size(), 1);
        // The witness keeps its last known gateway through the silence, so it still has an address
        // to ask.
        QCOMPARE(r.m.gatewayWitness().gateway(), QStringLiteral("192.168.1.1"));
    }

    // However often the cycle runs, the witness asks every 2 s at most, and
    // only the gateway it knows; while the target and the gateway answer, only
    // every 20 s.
    void witnessPace_data()
    {
        QTest::addColumn<bool>("targetAnswers");
        QTest::addColumn<bool>("gatewayAnswers");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        // Over 60 s the calm pace gives 60 / 20 = 3 echoes, or 4 when the one at the start is
        // counted as well.
        QTest::newRow("all answer: calm") << true << true << 3 << 4;
        // The fast pace gives 60 / 2 = 30 echoes, with one fewer allowed for where the cycles
        // fall. Silence on either side is enough to leave the calm pace, hence a row for each.
        QTest::newRow("target silent: every 2 s") << false << true << 29 << 30;
        QTest::newRow("gateway silent: every 2 s") << true << false << 29 << 30;
    }
    void witnessPace()
    {
        QFETCH(bool, targetAnswers);
        QFETCH(bool, gatewayAnswers);
        QFETCH(int, fewest);
        QFETCH(int, most);
        Rig r;
        if (!targetAnswers)
            r.echo.replies.remove(kTarget);
        if (!gatewayAnswers)
            r.echo.replies.remove(kGateway);
        // The witness is off until asked for, so the replies above can be removed before any echo
        // goes out.
        r.m.setGatewayWitness(true);
        // A cycle each 100 ms runs twenty times as often as the fastest pace, so the count shows
        // the witness's own limit and not that of the cycle.
        r.cycles(600, 100); // 60 s
        const int count = int(r.echoes.size());
        QVERIFY2(count >= fewest && count <= most,
                 qPrintable(QString::number(count)));
        for (const core::GatewayEcho &e : r.echoes) {
            // A report without an echo still counts towards the pace, but it may carry no gateway,
            // as before the first host queries.
            if (!e.sent)
                continue;
            QCOMPARE(e.gateway, QStringLiteral("192.168.1.1"));
            QCOMPARE(e.answered, gatewayAnswers);
        }
        r.m.setGatewayWitness(false);
        const size_t before = r.echoes.size();
        // 5 s leave room for two more echoes at the 2 s pace.
        r.cycles(50, 100);
        QCOMPARE(r.echoes.size(), before);
    }

    // Drives the pace rule alone, with times in milliseconds passed in by hand, so the exact
    // limits can be checked.
    void witnessWaitsForItsEcho()
    {
        core::GatewayWitness w;
        // Not due while switched off, even though nothing has been asked yet.
        QVERIFY(!w.due(1000));
        w.setEnabled(true);
        QVERIFY(w.due(1000));
        w.started(1000);
        QVERIFY(!w.due(9000)); // still out
        w.finished(true);
        QVERIFY(w.due(9000));
        w.started(9000);
        w.finished(true);
        // The wait runs from the start of the last echo: 9000 + 2000 = 11000, and that very
        // millisecond is already due.
        QVERIFY(!w.due(10999));
        QVERIFY(w.due(11000));
        // Both answer: calm until the target leaves a ping unanswered.
        w.setTargetAnswering(true);
        w.started(11000);
        w.finished(true);
        // The calm wait is 20 s from the start at 11000, so it ends at 31000.
        QVERIFY(!w.due(30999));
        QVERIFY(w.due(31000));
        w.setTargetAnswering(false);
        // The wait is worked out at the time of asking, not fixed when the echo started: once the
        // target is silent, the same start gives 11000 + 2000 = 13000.
        QVERIFY(w.due(13000));
        w.noteGateway(QStringLiteral("10.0.0.1"));
        // This is the text the host queries give for "no gateway"; it must not replace the known
        // address.
        w.noteGateway(QStringLiteral("127.0.0.0"));
        QCOMPARE(w.gateway(), QStringLiteral("10.0.0.1"));
    }

    // The IPv6 router is the witness only while no IPv4 gateway is known.
    void witnessChoosesItsGateway_data()
    {
        QTest::addColumn<QStringList>("noted"); // in the order the host queries report them
        QTest::addColumn<QString>("gateway");
        QTest::newRow("only an IPv6 router") << QStringList{"fe80::1%eth0"} << "fe80::1%eth0";
        QTest::newRow("IPv4 gateway after the router")
            << QStringList{"fe80::1%eth0", "10.0.0.1"} << "10.0.0.1";
        // The order of the reports doesn't matter between families: a router noted later does not
        // displace the IPv4 gateway.
        QTest::newRow("router after the IPv4 gateway")
            << QStringList{"10.0.0.1", "fe80::1%eth0"} << "10.0.0.1";
        QTest::newRow("both placeholders ignored")
            << QStringList{"fe80::1%eth0", "ff01::1", "127.0.0.0"} << "fe80::1%eth0";
        // Within one family the latest address wins.
        QTest::newRow("a newer router")
            << QStringList{"fe80::1%eth0", "2001:db8::1"} << "2001:db8::1";
        QTest::newRow("none yet") << QStringList{"ff01::1", "127.0.0.0"} << "";
    }
    void witnessChoosesItsGateway()
    {
        QFETCH(QStringList, noted);
        core::GatewayWitness w;
        for (const QString &address : noted)
            w.noteGateway(address);
        // QTEST compares with the row's "gateway" column directly, so that column needs no QFETCH.
        QTEST(w.gateway(), "gateway");
    }

    // The monitor's witness: the IPv6 router while no IPv4 gateway is there,
    // reported as the gateway; an IPv4 gateway that comes later takes over,
    // one there from the start is the witness alone.
    void witnessOnIpv6_data()
    {
        QTest::addColumn<bool>("ipv4FromStart");
        QTest::newRow("IPv4 gateway comes later") << false;
        QTest::newRow("both families from the start") << true;
    }
    void witnessOnIpv6()
    {
        QFETCH(bool, ipv4FromStart);
        Rig r;
        // Changed before the first cycle runs, so the router is the first gateway reported in this
        // row.
        if (!ipv4FromStart)
            r.network.gatewayTexts = {QStringLiteral("0.0.0.0")};
        r.network.v6Gateways = {kRouter};
        r.echo.replies[kRouter] = {true, kRouter, 0, 1, 800};
        r.m.setGatewayWitness(true);
        r.cycles(100, 100);
        // Holds in both rows: the host information lists the IPv6 router even while the IPv4
        // gateway is the witness.
        QCOMPARE(r.m.hostInfo().gatewayAddressV6(), QStringLiteral("fe80::1%eth0"));
        const QString first
            = ipv4FromStart ? QStringLiteral("192.168.1.1") : QStringLiteral("fe80::1%eth0");
        QCOMPARE(r.gateways, QStringList{u'>' + first});
        // Before the first host queries the witness knows no gateway.
        std::vector<core::GatewayEcho> asked;
        std::copy_if(r.echoes.begin(), r.echoes.end(), std::back_inserter(asked),
                     [](const core::GatewayEcho &e) { return !e.gateway.isEmpty(); });
        QVERIFY(!asked.empty());
        for (const core::GatewayEcho &e : asked) {
            QCOMPARE(e.gateway, first);
            QVERIFY(e.routePresent && e.sent && e.answered);
        }

        // For the row that had IPv4 from the start this is the same list again, so no further
        // change may be reported.
        r.network.gatewayTexts = {QStringLiteral("0.0.0.0"), QStringLiteral("192.168.1.1")};
        r.echoes.clear();
        // 30 s outlast the calm 20 s wait, so at least one new echo falls into this stretch.
        r.cycles(300, 100);
        QStringList changes{u'>' + first};
        if (!ipv4FromStart)
            changes << QStringLiteral("fe80::1%eth0>192.168.1.1");
        QCOMPARE(r.gateways, changes);
        QVERIFY(!r.echoes.empty());
        // Only the last echo is checked, since earlier ones may still have gone to the router
        // before the IPv4 gateway was found.
        QCOMPARE(r.echoes.back().gateway, QStringLiteral("192.168.1.1"));
    }

    // routePresent, sent and answered are separate results: a route can be there with nothing
    // sent, and an echo can be sent without an answer.
    void echoGateway_data()
    {
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<QStringList>("routers"); // IPv6
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("noSocket");
        QTest::addColumn<bool>("routePresent");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("answered");
        const QStringList routes{QStringLiteral("0.0.0.0"), QStringLiteral("192.168.1.1")};
        const QStringList none;
        const QStringList router{QStringLiteral("fe80::1%eth0")};
        QTest::newRow("known gateway answers")
            << "192.168.1.1" << routes << none << true << false << true << true << true;
        QTest::newRow("known gateway silent")
            << "192.168.1.1" << routes << none << false << false << true << true << false;
        QTest::newRow("its route gone, another gateway there")
            << "192.168.1.1" << QStringList{QStringLiteral("10.0.0.1")} << none << true << false
            << false << false << false;
        QTest::newRow("no default route at all")
            << "192.168.1.1" << QStringList{QStringLiteral("0.0.0.0")} << none << true << false
            << false << false << false;
        // With an empty gateway, routePresent tells whether there is any default route, since
        // there is no particular one to look for.
        QTest::newRow("no gateway known: only the table is read")
            << "" << routes << none << true << false << true << false << false;
        QTest::newRow("no gateway known and no route")
            << "" << QStringList{} << none << true << false << false << false << false;
        QTest::newRow("no echo socket: nothing sent")
            << "192.168.1.1" << routes << none << true << true << true << false << false;
        QTest::newRow("IPv4 gateway's route gone: an IPv6 router is no stand-in")
            << "192.168.1.1" << QStringList{QStringLiteral("0.0.0.0")} << router << true << false
            << false << false << false;
        QTest::newRow("IPv6 router answers")
            << "fe80::1%eth0" << QStringList{QStringLiteral("0.0.0.0")} << router << true << false
            << true << true << true;
        QTest::newRow("IPv6 router silent")
            << "fe80::1%eth0" << QStringList{} << router << false << false << true << true << false;
        // The routers are compared with their zones: fe80::1 on wlan0 does not keep the route
        // through eth0 present, so nothing is sent although a reply is scripted.
        QTest::newRow("IPv6 router's route gone, the same address on another link")
            << "fe80::1%eth0" << routes << QStringList{QStringLiteral("fe80::1%wlan0")} << true
            << false << false << false << false;
        // Here an IPv6 router is enough for a route to be present; it cannot stand in only when a
        // particular IPv4 gateway was asked about.
        QTest::newRow("no gateway known, only an IPv6 router")
            << "" << QStringList{QStringLiteral("0.0.0.0")} << router << true << false << true
            << false << false;
    }
    void echoGateway()
    {
        QFETCH(QString, gateway);
        QFETCH(QStringList, routes);
        QFETCH(QStringList, routers);
        QFETCH(bool, answers);
        QFETCH(bool, noSocket);
        testing::FakeEcho echo;
        testing::FakeResolver resolver;
        testing::FakeNetworkInfo network;
        network.gatewayTexts = routes;
        for (const QString &r : routers)
            network.v6Gateways.emplace_back(r);
        resolver.forward.insert(QStringLiteral("192.168.1.1"), {kGateway});
        if (answers) {
            echo.replies[kGateway] = {true, kGateway, 0, 1};
            echo.replies[kRouter] = {true, kRouter, 0, 1};
        }
        echo.openFails = noSocket;
        const probes::Icmp icmp(echo, resolver);
        const core::GatewayEcho e = core::echoGateway(icmp, &network, gateway, 1234);
        // The given time comes back in each row, also in those where no echo goes out.
        QCOMPARE(e.sentAtMs, qint64(1234));
        QTEST(e.routePresent, "routePresent");
        QTEST(e.sent, "sent");
        QTEST(e.answered, "answered");
        // Counts what really reached the echo service: exactly one request when sent is reported,
        // with no second try for a silent gateway, and none otherwise.
        QCOMPARE(int(echo.requests.size()), e.sent ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(JournalFeedTest)
#include "journal_feed_test.moc"
