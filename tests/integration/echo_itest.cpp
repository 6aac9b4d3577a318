#include "netns.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_resolver.h"
#include "probes/icmp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <thread>

using namespace quovex;
using platform::IpFamily;
using platform::LinuxEchoService;
using Kind = LinuxEchoService::SocketKind;
namespace status = platform::echo_status;

Q_DECLARE_METATYPE(Kind)

namespace {

QHostAddress address(const char *text)
{
    return QHostAddress(QString::fromLatin1(text));
}

constexpr int kShortTimeoutMs = 400;

} // namespace

// Every echo here goes to addresses on the private lo, answered by icmp_responder,
// or through a real router namespace joined by veth pairs.
class EchoTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString responderLog;

    /** Opens a handle of the row's kind; the raw kind is reached the way it is
     *  in the field: ping sockets refused by ping_group_range, so open() falls back. */
    std::unique_ptr<platform::EchoHandle> openKind(LinuxEchoService &service, Kind kind)
    {
        auto &lab = testing::NetLab::instance();
        lab.setSysctl("net.ipv4.ping_group_range", kind == Kind::Ping ? "0 2147483647" : "1 0");
        auto handle = service.open(IpFamily::V4);
        if (handle && service.lastKind() != kind)
            qWarning("got the other socket kind");
        return service.lastKind() == kind ? std::move(handle) : nullptr;
    }

    void addKindColumn() { QTest::addColumn<Kind>("kind"); }
    template <typename... Values>
    void rowBoth(const char *name, Values... values)
    {
        ((QTest::newRow(qPrintable(QStringLiteral("%1, ping socket").arg(name))) << Kind::Ping)
         << ... << values);
        ((QTest::newRow(qPrintable(QStringLiteral("%1, raw socket").arg(name))) << Kind::Raw)
         << ... << values);
    }

    int requestsLoggedFor(const QString &destination)
    {
        QFile log(responderLog);
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        return QString::fromLatin1(log.readAll()).count(QStringLiteral("dst=%1 ").arg(destination));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        auto &lab = testing::NetLab::instance();
        const QString responder = QCoreApplication::applicationDirPath() + "/icmp_responder";
        QVERIFY2(QFile::exists(responder), "build the icmp_responder tool first");

        for (const char *local :
             {"10.10.0.1", "10.10.0.2", "10.10.0.3", "10.10.0.4", "10.10.0.5", "10.10.0.6",
              "10.10.0.253", "10.10.0.254", "10.10.1.1", "10.10.1.2", "10.30.0.9", "10.31.0.9",
              "10.20.0.1/16", "10.21.0.1/16"})
            lab.addAddress(local);
        lab.addHost("10.10.0.1", "target.test target");
        lab.addHost("10.10.1.1", "hop1.test");
        responderLog = dir.filePath("responder.log");
        const QString ready = dir.filePath("ready");
        lab.spawn({responder,
                   "--log",
                   responderLog,
                   "--ready",
                   ready,
                   "--host",
                   "10.10.0.1=20",
                   "--host",
                   "10.10.0.3=30",
                   "--host",
                   "10.10.0.4",
                   "--host",
                   "10.10.0.5",
                   "--host",
                   "10.10.0.6=600",
                   "--host",
                   "10.30.0.9=5",
                   "--junk",
                   "10.10.0.3",
                   "--unreachable",
                   "10.20.0.0/16=10.10.0.254:1",
                   "--unreachable",
                   "10.21.0.0/16=10.10.0.253:0",
                   "--route",
                   "10.30.0.9=10.10.1.1,10.10.1.2",
                   "--route",
                   "10.31.0.9=10.10.0.6"},
                  dir.filePath("responder.out"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 5000);

        // A real router: this namespace -q0- [r0 router r1] -f0- far namespace.
        const testing::Namespace here;
        const auto router = lab.newNamespace();
        const auto far = lab.newNamespace();
        lab.addVeth(here, "q0", router, "r0");
        lab.addVeth(router, "r1", far, "f0");
        QCOMPARE(lab.run({"ip", "addr", "add", "10.50.0.1/24", "dev", "q0"}), 0);
        QCOMPARE(lab.run({"ip", "route", "add", "10.60.0.0/24", "via", "10.50.0.2"}), 0);
        QCOMPARE(lab.run({"ip", "route", "add", "10.70.0.0/24", "via", "10.50.0.2"}), 0);
        QCOMPARE(lab.runIn(router, {"ip", "addr", "add", "10.50.0.2/24", "dev", "r0"}), 0);
        QCOMPARE(lab.runIn(router, {"ip", "addr", "add", "10.60.0.1/24", "dev", "r1"}), 0);
        QCOMPARE(lab.runIn(router, {"ip", "route", "add", "unreachable", "10.70.0.0/24"}), 0);
        QVERIFY(lab.setSysctlIn(router, "net.ipv4.ip_forward", "1"));
        // Unlimited errors; limited ones would also use up the tokens of the
        // unreachable route's own limit (burst of 5 per source).
        QVERIFY(lab.setSysctlIn(router, "net.ipv4.icmp_ratemask", "0"));
        QCOMPARE(lab.runIn(far, {"ip", "addr", "add", "10.60.0.2/24", "dev", "f0"}), 0);
        QCOMPARE(lab.runIn(far, {"ip", "route", "add", "default", "via", "10.60.0.1"}), 0);
    }

    void echo_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<bool>("replied");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("minRtt");
        rowBoth("host answering after 20 ms", QString("10.10.0.1"), -1, true, 0,
                QString("10.10.0.1"), 20);
        rowBoth("junk before the answer is passed over", QString("10.10.0.3"), -1, true, 0,
                QString("10.10.0.3"), 30);
        rowBoth("silent address times out", QString("10.10.0.2"), -1, false, status::ReqTimedOut,
                QString(), 0);
        rowBoth("rejected prefix, host unreachable", QString("10.20.7.7"), -1, true,
                status::DestHostUnreachable, QString("10.10.0.254"), 0);
        rowBoth("rejected prefix, net unreachable", QString("10.21.7.7"), -1, true,
                status::DestNetUnreachable, QString("10.10.0.253"), 0);
        rowBoth("ttl 1 expires at the first hop", QString("10.30.0.9"), 1, true,
                status::TtlExpiredTransit, QString("10.10.1.1"), 0);
        rowBoth("ttl 2 expires at the second hop", QString("10.30.0.9"), 2, true,
                status::TtlExpiredTransit, QString("10.10.1.2"), 0);
        rowBoth("ttl 3 reaches the destination", QString("10.30.0.9"), 3, true, 0,
                QString("10.30.0.9"), 5);
        rowBoth("no route at all", QString("192.0.2.1"), -1, false, status::DestNetUnreachable,
                QString(), 0);
        rowBoth("0.0.0.0 is not sent", QString("0.0.0.0"), -1, false, status::BadDestination,
                QString(), 0);
        rowBoth("real router: far host answers", QString("10.60.0.2"), -1, true, 0,
                QString("10.60.0.2"), 0);
        rowBoth("real router: ttl 1 expires there", QString("10.60.0.2"), 1, true,
                status::TtlExpiredTransit, QString("10.50.0.2"), 0);
        rowBoth("real router: unreachable route", QString("10.70.0.5"), -1, true,
                status::DestHostUnreachable, QString("10.50.0.2"), 0);
    }
    void echo()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, destination);
        QFETCH(int, ttl);
        QFETCH(bool, replied);
        QFETCH(int, status);
        QFETCH(QString, from);
        QFETCH(int, minRtt);
        LinuxEchoService service(kShortTimeoutMs);
        auto handle = openKind(service, kind);
        QVERIFY(handle);
        QElapsedTimer clock;
        clock.start();
        // Two in a row on one handle, the second must not take the first's
        // answer: one waited for, then one sent without waiting and looked for
        // later, whose round trip is the answer's own time, not the time until
        // it was read. (Only two: the router's unreachable route answers five
        // in a burst, both socket kinds together.)
        const auto reply = handle->send(address(destination.toLatin1()), ttl, kShortTimeoutMs);
        if (status == status::ReqTimedOut)
            QVERIFY(clock.elapsed() >= kShortTimeoutMs);
        handle->sendNoWait(address(destination.toLatin1()), ttl, kShortTimeoutMs);
        clock.restart();
        std::optional<platform::EchoReply> later;
        while (!later && clock.elapsed() < 3 * kShortTimeoutMs) {
            QTest::qSleep(250);
            later = handle->poll();
        }
        QVERIFY(later);
        if (status == status::ReqTimedOut)
            QVERIFY(clock.elapsed() >= kShortTimeoutMs);
        for (const auto &r : {reply, *later}) {
            QCOMPARE(r.replied, replied);
            QCOMPARE(r.status, status);
            QCOMPARE(probes::formatAddress(r.address), from);
            QVERIFY2(r.rtt >= minRtt && r.rtt < 200, qPrintable(QString::number(r.rtt)));
        }
        QVERIFY(!handle->poll());
    }

    // An answer read long after it came: in time it counts with its own round
    // trip, after the time-out it is a time-out, as if waited for.
    void answerReadLate_data()
    {
        addKindColumn();
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("replied");
        rowBoth("answer after 600 ms within 3000", 3000, true);
        rowBoth("answer after 600 ms, time-out 400", 400, false);
    }
    void answerReadLate()
    {
        QFETCH(Kind, kind);
        QFETCH(int, timeoutMs);
        QFETCH(bool, replied);
        LinuxEchoService service(timeoutMs);
        auto handle = openKind(service, kind);
        QVERIFY(handle);
        handle->sendNoWait(address("10.10.0.6"), -1, timeoutMs);
        QTest::qSleep(1000);
        const auto reply = handle->poll();
        QVERIFY(reply);
        QCOMPARE(reply->replied, replied);
        QCOMPARE(reply->status, replied ? 0 : int(status::ReqTimedOut));
        if (replied)
            QVERIFY2(reply->rtt >= 550 && reply->rtt < 900,
                     qPrintable(QString::number(reply->rtt)));
    }

    // A closed handle's socket serves the next open(); the answer to the request
    // it gave up on arrives during the next one and must not be taken for it.
    void reusedSocketSkipsLateAnswer_data()
    {
        addKindColumn();
        rowBoth("answer after 600 ms, first request given up after 200");
    }
    void reusedSocketSkipsLateAnswer()
    {
        QFETCH(Kind, kind);
        LinuxEchoService service(kShortTimeoutMs);
        const QHostAddress slow = address("10.10.0.6");
        {
            auto first = openKind(service, kind);
            QVERIFY(first);
            QVERIFY(!first->send(slow, -1, 200).replied);
        }
        auto second = openKind(service, kind);
        QVERIFY(second);
        const auto reply = second->send(slow, -1, 3000);
        QVERIFY(reply.replied);
        QVERIFY2(reply.rtt >= 550, qPrintable(QString::number(reply.rtt)));
    }

    // One handle, two echoes: the second goes out with its own time-to-live and
    // finds its answer at the first look, whatever the first left behind (an
    // error nobody read stays queued on the socket).
    void secondEchoOnOneHandle_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("firstTtl");
        QTest::addColumn<bool>("firstRead");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("secondTtl");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("from");
        rowBoth("ttl 1, then the default", QString("10.30.0.9"), 1, true, QString("10.30.0.9"), -1,
                0, QString("10.30.0.9"));
        rowBoth("the default, then ttl 1", QString("10.30.0.9"), -1, true, QString("10.30.0.9"), 1,
                int(status::TtlExpiredTransit), QString("10.10.1.1"));
        rowBoth("an unread error, then an answer", QString("10.20.7.7"), -1, false,
                QString("10.10.0.4"), -1, 0, QString("10.10.0.4"));
        rowBoth("an unread error, then an error", QString("10.20.7.7"), -1, false,
                QString("10.21.7.7"), -1, int(status::DestNetUnreachable), QString("10.10.0.253"));
    }
    void secondEchoOnOneHandle()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, first);
        QFETCH(int, firstTtl);
        QFETCH(bool, firstRead);
        QFETCH(QString, second);
        QFETCH(int, secondTtl);
        QFETCH(int, status);
        QFETCH(QString, from);
        LinuxEchoService service(kShortTimeoutMs);
        auto handle = openKind(service, kind);
        QVERIFY(handle);
        if (firstRead) {
            QVERIFY(handle->send(address(first.toLatin1()), firstTtl, kShortTimeoutMs).replied);
        } else {
            handle->sendNoWait(address(first.toLatin1()), firstTtl, kShortTimeoutMs);
            QTest::qSleep(250);
        }
        handle->sendNoWait(address(second.toLatin1()), secondTtl, kShortTimeoutMs);
        QTest::qSleep(250);
        const auto reply = handle->poll();
        QVERIFY(reply);
        QCOMPARE(reply->status, status);
        QVERIFY(reply->replied);
        QCOMPARE(probes::formatAddress(reply->address), from);
    }

    // An error for a request given up on arrives while the next one waits for
    // its answer; the answer is still found at the first look.
    void lateErrorDuringTheNextEcho_data()
    {
        addKindColumn();
        rowBoth("time exceeded after 600 ms, answer after 600 ms");
    }
    void lateErrorDuringTheNextEcho()
    {
        QFETCH(Kind, kind);
        LinuxEchoService service(kShortTimeoutMs);
        auto handle = openKind(service, kind);
        QVERIFY(handle);
        handle->sendNoWait(address("10.31.0.9"), 1, 200);
        QTest::qSleep(250);
        const auto givenUp = handle->poll();
        QVERIFY(givenUp);
        QCOMPARE(givenUp->status, int(status::ReqTimedOut));
        handle->sendNoWait(address("10.10.0.6"), -1, 3000);
        QTest::qSleep(850);
        const auto reply = handle->poll();
        QVERIFY(reply);
        QCOMPARE(reply->status, 0);
        QCOMPARE(probes::formatAddress(reply->address), QString("10.10.0.6"));
    }

    void ttlZeroSendsNothing_data()
    {
        addKindColumn();
        rowBoth("ttl 0");
    }
    void ttlZeroSendsNothing()
    {
        QFETCH(Kind, kind);
        LinuxEchoService service(kShortTimeoutMs);
        auto handle = openKind(service, kind);
        QVERIFY(handle);
        const int before = requestsLoggedFor("10.10.0.5");
        const auto reply = handle->send(address("10.10.0.5"), 0, kShortTimeoutMs);
        QVERIFY(!reply.replied);
        // The responder has seen the echo with ttl 1 that follows, but none before it.
        QVERIFY(handle->send(address("10.10.0.5"), 1, kShortTimeoutMs).replied);
        QTRY_COMPARE(requestsLoggedFor("10.10.0.5"), before + 1);
    }

    void concurrentEchoesKeepTheirReplies_data()
    {
        addKindColumn();
        rowBoth("two handles at once");
    }
    void concurrentEchoesKeepTheirReplies()
    {
        QFETCH(Kind, kind);
        LinuxEchoService service(2000);
        auto slow = openKind(service, kind);
        auto fast = openKind(service, kind);
        QVERIFY(slow && fast);
        auto slowReply = std::async(std::launch::async,
                                    [&] { return slow->send(address("10.10.0.3"), -1, 2000); });
        const auto fastReply = fast->send(address("10.10.0.4"), -1, 2000);
        const auto slowResult = slowReply.get();
        QCOMPARE(probes::formatAddress(fastReply.address), QString("10.10.0.4"));
        QCOMPARE(fastReply.status, 0);
        QCOMPARE(probes::formatAddress(slowResult.address), QString("10.10.0.3"));
        QCOMPARE(slowResult.status, 0);
        QVERIFY(slowResult.rtt >= 30);
    }

    // The primitives over the real services: names from the private hosts file.
    void primitives()
    {
        testing::NetLab::instance().setSysctl("net.ipv4.ping_group_range", "0 2147483647");
        LinuxEchoService service(kShortTimeoutMs);
        platform::LinuxResolver resolver;
        probes::Icmp icmp(service, resolver);
        QStringList messages;
        icmp.message = [&](const QString &text) { messages << text; };

        int pingStatus = -500;
        QVERIFY(icmp.ping("target.test", pingStatus) >= 20);
        QCOMPARE(pingStatus, 0);
        QCOMPARE(icmp.ping("nowhere.test", pingStatus), -1);
        QCOMPARE(pingStatus, status::BadDestination);
        QVERIFY(icmp.ping("10.10.0.4", pingStatus) >= 0); // mostly 0 ms, which still counts

        int rtt = -1;
        QVERIFY(icmp.pingStatusRtt("10.20.1.1", pingStatus, rtt));
        QCOMPARE(pingStatus, status::DestHostUnreachable);
        QVERIFY(!icmp.pingStatusRtt("10.10.0.2", pingStatus, rtt));
        QCOMPARE(pingStatus, status::ReqTimedOut);

        auto handle = service.open(IpFamily::V4);
        QVERIFY(handle);
        const QHostAddress far = address("10.30.0.9");
        QCOMPARE(icmp.traceEcho(*handle, far, 1), std::optional(address("10.10.1.1")));
        QCOMPARE(icmp.traceEcho(*handle, far, 0), std::optional<QHostAddress>());
        QCOMPARE(icmp.traceEcho(*handle, far, 64), std::optional(far));

        QCOMPARE(icmp.nameByAddress("10.10.0.1"), QString("target.test"));
        QCOMPARE(icmp.nameByAddress("012.012.01.01"), QString("hop1.test")); // octal groups
        QCOMPARE(icmp.nameByAddress("10.10.0.2"), QString());
        QCOMPARE(icmp.addressByName("target"), QString("10.10.0.1"));
        QCOMPARE(icmp.addressByName("nowhere.test"), QString("0"));
        QVERIFY(messages.isEmpty());
    }
};

QUOVEX_NETNS_TEST_MAIN(EchoTest)
#include "echo_itest.moc"
