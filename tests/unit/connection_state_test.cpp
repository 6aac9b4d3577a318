// The connection state judged from a run of results: which transition each
// result gives (the restart and the monitor's reactions hang on them) and the
// counters and times the displays read.

#include "core/connection_state.h"
#include "core/public_address_discovery.h"

#include <QtTest>

using namespace quovex;
using core::Transition;

namespace {

/** One result as the cycle's newest: round-trip ms and echo status. */
struct Step {
    // The rows use -1 where no answer came.
    int rtt;
    // 0 is success; the failing rows use another value.
    int status;
    Transition expected;
};

// Fills in only what these tests vary; the other fields keep their defaults.
core::PingResult result(int number, int rtt, int status)
{
    core::PingResult r;
    r.number = number;
    r.rtt = rtt;
    r.status = status;
    return r;
}

} // namespace

// Needed at global scope so that a whole run of steps can be one table column.
Q_DECLARE_METATYPE(QList<Step>)

class ConnectionStateTest : public QObject {
    Q_OBJECT
private slots:
    void transitions_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("onlineCount");
        QTest::addColumn<int>("offlineCount");
        // The counters count repeats, not verdicts: the first answer is the change itself, so
        // three answers in a row give 2.
        QTest::newRow("answers: online, then online in a row")
            << QList<Step>{{20, 0, Transition::CameOnline},
                           {25, 0, Transition::StayedOnline},
                           {30, 0, Transition::StayedOnline}}
            << 2 << 0;
        QTest::newRow("an answer under a millisecond is online")
            << QList<Step>{{0, 0, Transition::CameOnline}, {0, 0, Transition::StayedOnline}} << 1
            << 0;
        // The same round trip of 0 as in the row before, but with a failing status, so the status
        // has to decide. Going offline also leaves the online count at 0.
        QTest::newRow("rtt 0 without success is offline")
            << QList<Step>{{20, 0, Transition::CameOnline}, {0, 11010, Transition::WentOffline}}
            << 0 << 0;
        // After a reset the state already counts as offline, so a first failure changes nothing
        // and is not counted; the two after it give 2.
        QTest::newRow("first verdict offline: nothing to react to, then counted")
            << QList<Step>{{-1, 11010, Transition::NoChange},
                           {-1, 11010, Transition::StayedOffline},
                           {-1, 11010, Transition::StayedOffline}}
            << 0 << 2;
        // 6000 ms with a good status is too slow to bring the state online and no reason to leave
        // it. It still counts as a repeat: the last step raises the offline count to 1, while the
        // online count was cleared by the failure before it.
        QTest::newRow("a slow answer keeps the state as it was")
            << QList<Step>{{20, 0, Transition::CameOnline},
                           {6000, 0, Transition::StayedOnline},
                           {-1, 11010, Transition::WentOffline},
                           {6000, 0, Transition::StayedOffline}}
            << 0 << 1;
        QTest::newRow("back online resets the offline count on the second answer")
            << QList<Step>{{-1, 11010, Transition::NoChange},
                           {-1, 11010, Transition::StayedOffline},
                           {15, 0, Transition::CameOnline},
                           {15, 0, Transition::StayedOnline}}
            << 1 << 0;
    }
    void transitions()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(int, onlineCount);
        QFETCH(int, offlineCount);
        core::ConnectionState c;
        const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        c.reset(start);
        // Number 1 is never judged: the first ping of a run may be a leftover.
        QCOMPARE(c.evaluate(result(1, 20, 0), start), Transition::None);
        // The steps are numbered from 2, since number 1 was used above and gives None whatever it
        // holds. Each is judged one second after the previous one, the first at start + 1 s.
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(c.evaluate(result(i + 2, steps[i].rtt, steps[i].status), start.addSecs(i + 1)),
                     steps[i].expected);
        QCOMPARE(c.onlineCount(), onlineCount);
        QCOMPARE(c.offlineCount(), offlineCount);
    }

    void sinceTimesAndCap()
    {
        core::ConnectionState c;
        const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        c.reset(start);
        // The reset time serves as the start of the offline period until a first answer arrives.
        QCOMPARE(c.offlineSince(), start);
        QCOMPARE(c.evaluate(result(2, 20, 0), start.addSecs(5)), Transition::CameOnline);
        QCOMPARE(c.onlineSince(), start.addSecs(5));
        // Numbers 3 to 199 are 197 more answers, well past the limit, so the count must stop at 99
        // and not run on.
        for (int n = 3; n < 200; ++n)
            c.evaluate(result(n, 20, 0), start.addSecs(n));
        QCOMPARE(c.onlineCount(), 99);
        QCOMPARE(c.evaluate(result(200, -1, 11010), start.addSecs(300)), Transition::WentOffline);
        // The time moves to the moment of the failed result, 300 s after the start, and not to the
        // last good answer before it.
        QCOMPARE(c.offlineSince(), start.addSecs(300));
        QVERIFY(c.justWentOffline());
        // 199 more failures, judged from 401 s to 599 s. They bring the offline count to the same
        // limit, and the first repeat already ends the "just went offline" state.
        for (int n = 201; n < 400; ++n)
            c.evaluate(result(n, -1, 11010), start.addSecs(n + 200));
        QCOMPARE(c.offlineCount(), 99);
        QVERIFY(!c.justWentOffline());
    }

    // The probe's answer text becomes a kind at the boundary and back for the traces.
    void discoveryResultFromText_data()
    {
        QTest::addColumn<QString>("text");
        // Kept as int, so that the enum need not be made known to Qt's type system for the table.
        QTest::addColumn<int>("kind");
        QTest::newRow("failed run") << QString() << int(core::DiscoveryResult::Kind::Failed);
        // "00" says that the pages were asked but none showed an address, which is kept apart from
        // a run that failed.
        QTest::newRow("no page showed one")
            << QStringLiteral("00") << int(core::DiscoveryResult::Kind::NoAddress);
        QTest::newRow("an address")
            << QStringLiteral("203.0.113.7") << int(core::DiscoveryResult::Kind::Address);
    }
    void discoveryResultFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        const auto r = core::DiscoveryResult::fromText(text);
        QCOMPARE(int(r.kind), kind);
        // The conversion has to work in both directions: the kind must give back the text it was
        // made from.
        QCOMPARE(r.text(), text);
        // Only the Address kind may claim to have one; the other two have a text form too, so the
        // text alone is no proof.
        QCOMPARE(r.hasAddress(), kind == int(core::DiscoveryResult::Kind::Address));
    }
};

QTEST_GUILESS_MAIN(ConnectionStateTest)
#include "connection_state_test.moc"
