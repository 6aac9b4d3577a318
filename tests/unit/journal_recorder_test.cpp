// What the journal makes of the monitor's reports: the minute rows, the
// outages with their times and scope (the gateway as a witness), and the
// changes, on a clock the test sets.

#include "fakes.h"
#include "journal/journal_recorder.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quovex;
using journal::OutageScope;

namespace {

const QDateTime kStart(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

/** One report to the recorder, `atS` seconds after 10:00 UTC. */
struct Event {
    enum Kind { Ping, Gateway, Online, Offline };
    Kind kind;
    int atS;
    bool answered = true; ///< ping or gateway echo answered
    int sentS = -1; ///< when the ping or echo went out; -1: at `atS`
    bool route = true; ///< gateway: its default route is still there
    bool sent = true; ///< gateway: an echo went out
};

Event ping(int atS, bool answered, int sentS = -1)
{
    return {Event::Ping, atS, answered, sentS};
}
Event gateway(int atS, bool answered, bool route = true, bool sent = true)
{
    return {Event::Gateway, atS, answered, -1, route, sent};
}
Event online(int atS)
{
    return {Event::Online, atS};
}
Event offline(int atS)
{
    return {Event::Offline, atS};
}

struct Rig {
    testing::FakeClock clock;
    std::vector<journal::JournalBatch> batches;
    journal::JournalRecorder recorder{
        clock, [this](journal::JournalBatch b) { batches.push_back(std::move(b)); }, 0};
    int number = 0;

    Rig()
    {
        clock.dateTime = kStart;
        recorder.onTargetChanged(QString(), QStringLiteral("8.8.8.8"));
    }
    void at(int seconds) { clock.dateTime = kStart.addSecs(seconds); }
    qint64 ms(int seconds) const { return kStart.addSecs(seconds).toMSecsSinceEpoch(); }

    void play(const QList<Event> &events)
    {
        for (const Event &e : events) {
            at(e.atS);
            const int sentS = e.sentS < 0 ? e.atS : e.sentS;
            switch (e.kind) {
            case Event::Ping: {
                core::PingResult r;
                r.number = ++number;
                r.rtt = e.answered ? 20 : -1;
                r.status = e.answered ? 0 : 11010;
                r.sentAtMs = ms(sentS);
                recorder.onPing(r);
                break;
            }
            case Event::Gateway: {
                core::GatewayEcho g;
                g.sentAtMs = ms(sentS);
                g.gateway = QStringLiteral("192.168.1.1");
                g.routePresent = e.route;
                g.sent = e.route && e.sent;
                g.answered = g.sent && e.answered;
                recorder.onGatewayEcho(g);
                break;
            }
            case Event::Online:
            case Event::Offline:
                recorder.onConnectionChanged(e.kind == Event::Online);
                break;
            }
        }
    }
};

/** Online with the gateway answering: it is a witness from here on. */
const QList<Event> kUpWithWitness
    = {ping(1, true), online(1), gateway(2, true), ping(3, true), gateway(4, true)};
/** Online with a gateway that never answers an echo. */
const QList<Event> kUpWithSilentGateway
    = {ping(1, true), online(1), gateway(2, false), ping(3, true), gateway(4, false)};

} // namespace

Q_DECLARE_METATYPE(QList<Event>)
Q_DECLARE_METATYPE(quovex::journal::OutageScope)

class JournalRecorderTest : public QObject {
    Q_OBJECT

private slots:
    void jitter_data()
    {
        QTest::addColumn<std::vector<qint64>>("rtts");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("no answer: none") << std::vector<qint64>{} << qint64(-1);
        QTest::newRow("one answer: none") << std::vector<qint64>{5000} << qint64(-1);
        QTest::newRow("two answers: their difference") << std::vector<qint64>{10, 30} << qint64(20);
        QTest::newRow("up and down again: the steps, not the spread")
            << std::vector<qint64>{10, 20, 10} << qint64(10);
        QTest::newRow("mean of 3, 2, 9 rounds to 5")
            << std::vector<qint64>{10, 13, 11, 20} << qint64(5);
    }
    void jitter()
    {
        QFETCH(std::vector<qint64>, rtts);
        QFETCH(qint64, expected);
        const auto j = journal::jitterUs(rtts);
        QCOMPARE(j.value_or(-1), expected);
    }

    // The outage runs from the first lost ping of the run that turned the state
    // offline to the first answered ping of the run that turned it online; the
    // gateway echoes sent in between decide the scope.
    void outageScope_data()
    {
        QTest::addColumn<QList<Event>>("events");
        QTest::addColumn<OutageScope>("atStart");
        QTest::addColumn<OutageScope>("atEnd");
        // Pings sent at 10 and 12 are lost (each known 5 s later); the one sent
        // at 20 is answered.
        const QList<Event> lost = {ping(15, false, 10), offline(15), ping(17, false, 12)};
        const QList<Event> back = {ping(20, true), online(20)};
        QTest::newRow("gateway keeps answering: internet")
            << kUpWithWitness + QList<Event>{gateway(11, true)} + lost
                   + QList<Event>{gateway(13, true)} + back
            << OutageScope::Internet << OutageScope::Internet;
        QTest::newRow("gateway silent as well: local")
            << kUpWithWitness + lost + QList<Event>{gateway(18, false, true, true)} + back
            << OutageScope::Unknown << OutageScope::Local;
        QTest::newRow("gateway lost halfway: local")
            << kUpWithWitness + QList<Event>{gateway(11, true)} + lost
                   + QList<Event>{gateway(18, false)} + back
            << OutageScope::Internet << OutageScope::Local;
        QTest::newRow("default route gone: local even without a witness")
            << kUpWithSilentGateway + QList<Event>{gateway(11, false, false)} + lost + back
            << OutageScope::Local << OutageScope::Local;
        QTest::newRow("a gateway that never answered tells nothing: unknown")
            << kUpWithSilentGateway + QList<Event>{gateway(11, false)} + lost
                   + QList<Event>{gateway(13, false)} + back
            << OutageScope::Unknown << OutageScope::Unknown;
        QTest::newRow("no gateway known, nothing sent: unknown")
            << QList<Event>{ping(1, true), online(1), gateway(2, false, true, false)} + lost
                   + QList<Event>{gateway(13, false, true, false)} + back
            << OutageScope::Unknown << OutageScope::Unknown;
        QTest::newRow("an echo answered before the first lost ping does not count")
            << kUpWithWitness + QList<Event>{gateway(9, true)} + lost + back << OutageScope::Unknown
            << OutageScope::Unknown;
    }
    void outageScope()
    {
        QFETCH(QList<Event>, events);
        QFETCH(OutageScope, atStart);
        QFETCH(OutageScope, atEnd);
        Rig r;
        QSignalSpy started(&r.recorder, &journal::JournalRecorder::outageStarted);
        QSignalSpy ended(&r.recorder, &journal::JournalRecorder::outageEnded);
        r.play(events);
        QCOMPARE(started.size(), 1);
        QCOMPARE(ended.size(), 1);
        const auto first = started[0][0].value<journal::Outage>();
        const auto last = ended[0][0].value<journal::Outage>();
        QCOMPARE(first.scope, atStart);
        QCOMPARE(last.scope, atEnd);
        QCOMPARE(first.startMs, r.ms(10));
        QVERIFY(!first.endMs);
        QCOMPARE(last.startMs, r.ms(10));
        QCOMPARE(last.endMs.value_or(0), r.ms(20));
        QCOMPARE(last.target, QStringLiteral("8.8.8.8"));
        QVERIFY(!r.recorder.openOutage());

        // The minute's batch holds the outage as it ended.
        r.at(60);
        r.recorder.poll();
        QCOMPARE(r.batches.size(), size_t(1));
        QCOMPARE(r.batches[0].outages.back().endMs.value_or(0), r.ms(20));
        QCOMPARE(r.batches[0].outages.back().scope, atEnd);
    }

    // The run is counted in the order the pings were sent, whatever order
    // their results came back in.
    void runsCountedBySendOrder()
    {
        Rig r;
        r.play({ping(1, true), online(1)});
        // #2 (sent 10) and #3 (sent 12) are lost; #3's result comes back first.
        r.number = 2;
        r.play({ping(16, false, 12), offline(16)});
        QCOMPARE(r.recorder.openOutage()->startMs, r.ms(12));
        r.number = 1;
        r.play({ping(17, false, 10)});
        // #4 (sent 20) answers; #5 (sent 22) answers too and closes the outage.
        r.number = 3;
        r.play({ping(20, true), ping(22, true), online(22)});
        QVERIFY(!r.recorder.openOutage());
        r.at(60);
        r.recorder.poll();
        QCOMPARE(r.batches.back().outages.back().startMs, r.ms(12));
        QCOMPARE(r.batches.back().outages.back().endMs.value_or(0), r.ms(20));
        // A ping sent at 19 and lost comes back late and turns the state
        // offline once more: its run is that outage's, no new one.
        r.number = 5;
        r.play({ping(64, false, 19), offline(64)});
        QVERIFY(!r.recorder.openOutage());
        r.play({ping(66, true), online(66)});
        r.at(180);
        r.recorder.poll();
        for (const journal::JournalBatch &b : r.batches)
            for (const journal::Outage &o : b.outages)
                QCOMPARE(o.startMs, r.ms(12));
    }

    void minuteRow()
    {
        Rig r;
        r.at(5);
        for (const auto &[rtt, rttUs] : {std::pair{10, 10400}, {12, 12600}, {-1, -1}, {11, -1}}) {
            core::PingResult p;
            p.number = ++r.number;
            p.rtt = rtt;
            p.status = rtt < 0 ? 11010 : 0;
            p.rttUs = rttUs;
            p.sentAtMs = r.ms(5);
            r.recorder.onPing(p);
        }
        r.play({gateway(6, true), gateway(8, false), gateway(9, false, true, false)});
        r.recorder.onPublicAddressChanged(QString(), QStringLiteral("203.0.113.7"));
        QVERIFY(r.batches.empty());

        r.at(61);
        r.recorder.poll();
        QCOMPARE(r.batches.size(), size_t(1));
        const journal::JournalBatch &b = r.batches[0];
        QCOMPARE(b.minutes.size(), size_t(1));
        const journal::MinuteRow &m = b.minutes[0];
        QCOMPARE(m.minuteMs, r.ms(0));
        QCOMPARE(m.target, QStringLiteral("8.8.8.8"));
        QCOMPARE(m.sent, 4);
        QCOMPARE(m.answered, 3);
        // Whole milliseconds stand in where the echo gave no microseconds.
        QCOMPARE(m.minRttUs.value_or(0), 10400);
        QCOMPARE(m.maxRttUs.value_or(0), 12600);
        QCOMPARE(m.avgRttUs.value_or(0), 11333);
        QCOMPARE(m.jitterUs.value_or(0), (2200 + 1600) / 2);
        // The echo that could not be sent is not counted.
        QCOMPARE(m.gatewaySent, 2);
        QCOMPARE(m.gatewayAnswered, 1);
        QCOMPARE(b.changes.size(), size_t(2));
        QCOMPARE(b.changes[1].kind, journal::ChangeKind::PublicAddress);
        QCOMPARE(b.changes[1].current, QStringLiteral("203.0.113.7"));
        QCOMPARE(b.heartbeatMs, r.ms(61));

        // A quiet minute gives no batch; the stop path hands over the minute begun.
        r.at(150);
        r.recorder.poll();
        QCOMPARE(r.batches.size(), size_t(1));
        r.play({ping(170, true)});
        r.recorder.finish();
        QCOMPARE(r.batches.size(), size_t(2));
        QCOMPARE(r.batches[1].minutes[0].minuteMs, r.ms(120));
        QCOMPARE(r.batches[1].minutes[0].sent, 1);
    }

    // An outage still open is written with its scope as it stands at the end
    // of each minute in which it changed.
    void openOutageWrittenWhenItChanges()
    {
        Rig r;
        r.play(kUpWithWitness + QList<Event>{ping(15, false, 10), offline(15)});
        r.at(61);
        r.recorder.poll();
        QCOMPARE(r.batches.back().outages.size(), size_t(1));
        QVERIFY(!r.batches.back().outages[0].endMs);
        r.play({ping(70, false, 65), gateway(71, false)});
        r.at(121);
        r.recorder.poll();
        QCOMPARE(r.batches.back().outages.size(), size_t(1));
        QCOMPARE(r.batches.back().outages[0].scope, OutageScope::Local);
        r.play({ping(130, false, 125)});
        r.at(181);
        r.recorder.poll();
        QVERIFY(r.batches.back().outages.empty());
    }
};

QTEST_GUILESS_MAIN(JournalRecorderTest)
#include "journal_recorder_test.moc"
