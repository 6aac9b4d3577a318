#include "netns.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_resolver.h"
#include "probes/icmp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <net/if.h>

#include <future>
#include <thread>
#include <tuple>

using namespace quovex;
using platform::IpFamily;
using platform::LinuxEchoService;
using Kind = LinuxEchoService::SocketKind;
namespace status = platform::echo_status;

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(IpFamily)

namespace {

QHostAddress address(const char *text)
{
    return QHostAddress(QString::fromLatin1(text));
}

constexpr int kShortTimeoutMs = 400;

} // namespace

// Every echo here goes to addresses on the private lo, answered by icmp_responder,
// or through a real router namespace joined by veth pairs; IPv4 and IPv6 alike.
class EchoTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString responderLog;

    /** Opens a handle of the row's kind; the raw kind is reached the way it is
     *  in the field: ping sockets refused by ping_group_range (which governs
     *  IPv6 ping sockets too), so open() falls back. */
    std::unique_ptr<platform::EchoHandle> openKind(LinuxEchoService &service, Kind kind,
                                                   IpFamily family = IpFamily::V4)
    {
        auto &lab = testing::NetLab::instance();
        lab.setSysctl("net.ipv4.ping_group_range", kind == Kind::Ping ? "0 2147483647" : "1 0");
        auto handle = service.open(family);
        if (handle && service.lastKind() != kind)
            qWarning("got the other socket kind");
        return service.lastKind() == kind ? std::move(handle) : nullptr;
    }
    /** The same, of the family `destination` is sent with. */
    std::unique_ptr<platform::EchoHandle> openKind(LinuxEchoService &service, Kind kind,
                                                   const QString &destination)
    {
        return openKind(service, kind, platform::familyOf(QHostAddress(destination)));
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
        // The same for IPv6, where a prefix on lo makes only its own address local.
        for (const char *local :
             {"2001:db8:10::1", "2001:db8:10::2", "2001:db8:10::3", "2001:db8:10::4",
              "2001:db8:10::5", "2001:db8:10::6", "2001:db8:10::fc", "2001:db8:10::fd",
              "2001:db8:10::fe", "2001:db8:10:1::1", "2001:db8:10:1::2", "2001:db8:20::7",
              "2001:db8:21::7", "2001:db8:22::7", "2001:db8:30::9", "2001:db8:31::9"})
            lab.addAddress(local);
        lab.addHost("10.10.0.1", "target.test target");
        lab.addHost("10.10.1.1", "hop1.test");
        lab.addHost("2001:db8:10::1", "target6.test");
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
                   "10.31.0.9=10.10.0.6",
                   "--host",
                   "2001:db8:10::1=20",
                   "--host",
                   "2001:db8:10::3=30",
                   "--host",
                   "2001:db8:10::4",
                   "--host",
                   "2001:db8:10::5",
                   "--host",
                   "2001:db8:10::6=600",
                   "--host",
                   "2001:db8:30::9=5",
                   "--junk",
                   "2001:db8:10::3",
                   "--unreachable",
                   "2001:db8:20::/48=[2001:db8:10::fe]:3",
                   "--unreachable",
                   "2001:db8:21::/48=[2001:db8:10::fd]:4",
                   "--unreachable",
                   "2001:db8:22::/48=[2001:db8:10::fc]:6",
                   "--route",
                   "2001:db8:30::9=2001:db8:10:1::1,2001:db8:10:1::2",
                   "--route",
                   "2001:db8:31::9=2001:db8:10::6"},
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

        // The same router for IPv6, with a blackhole and a link-local address of
        // its own, and a prefix that this namespace reaches from its link-local
        // address, so that the router answers from its link-local one.
        const auto ip6 = [&](const testing::Namespace &ns, QStringList command) {
            return lab.runIn(ns, QStringList{"ip", "-6"} + command);
        };
        for (const auto &[ns, cidr, device] : {std::tuple{here, "2001:db8:50::1/64", "q0"},
                                               {here, "fe80::1/64", "q0"},
                                               {router, "2001:db8:50::2/64", "r0"},
                                               {router, "fe80::2/64", "r0"},
                                               {router, "2001:db8:60::1/64", "r1"},
                                               {far, "2001:db8:60::2/64", "f0"}})
            QCOMPARE(ip6(ns, {"addr", "add", cidr, "dev", device, "nodad"}), 0);
        QCOMPARE(ip6(here, {"route", "add", "2001:db8:60::/64", "via", "2001:db8:50::2"}), 0);
        QCOMPARE(ip6(here, {"route", "add", "2001:db8:70::/46", "via", "2001:db8:50::2"}), 0);
        QCOMPARE(ip6(here, {"route", "add", "2001:db8:80::/64", "via", "fe80::2", "dev", "q0",
                            "src", "fe80::1"}),
                 0);
        QCOMPARE(ip6(here, {"route", "add", "unreachable", "2001:db8:90::/48"}), 0);
        QCOMPARE(ip6(router, {"route", "add", "unreachable", "2001:db8:70::/64"}), 0);
        QCOMPARE(ip6(router, {"route", "add", "prohibit", "2001:db8:71::/64"}), 0);
        QCOMPARE(ip6(router, {"route", "add", "blackhole", "2001:db8:72::/64"}), 0);
        QCOMPARE(ip6(router, {"route", "add", "2001:db8:80::/64", "via", "2001:db8:60::2"}), 0);
        QCOMPARE(ip6(far, {"route", "add", "default", "via", "2001:db8:60::1"}), 0);
        QVERIFY(lab.setSysctlIn(router, "net.ipv6.conf.all.forwarding", "1"));
        QVERIFY(lab.setSysctlIn(router, "net.ipv6.icmp.ratelimit", "0"));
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

        rowBoth("IPv6: host answering after 20 ms", QString("2001:db8:10::1"), -1, true, 0,
                QString("2001:db8:10::1"), 20);
        rowBoth("IPv6: junk before the answer is passed over", QString("2001:db8:10::3"), -1, true,
                0, QString("2001:db8:10::3"), 30);
        rowBoth("IPv6: silent address times out", QString("2001:db8:10::2"), -1, false,
                status::ReqTimedOut, QString(), 0);
        rowBoth("IPv6: address unreachable is host unreachable", QString("2001:db8:20::7"), -1,
                true, status::DestHostUnreachable, QString("2001:db8:10::fe"), 0);
        rowBoth("IPv6: port unreachable", QString("2001:db8:21::7"), -1, true,
                status::DestPortUnreachable, QString("2001:db8:10::fd"), 0);
        rowBoth("IPv6: reject route is net unreachable", QString("2001:db8:22::7"), -1, true,
                status::DestNetUnreachable, QString("2001:db8:10::fc"), 0);
        rowBoth("IPv6: hop limit 1 expires at the first hop", QString("2001:db8:30::9"), 1, true,
                status::TtlExpiredTransit, QString("2001:db8:10:1::1"), 0);
        rowBoth("IPv6: hop limit 2 expires at the second hop", QString("2001:db8:30::9"), 2, true,
                status::TtlExpiredTransit, QString("2001:db8:10:1::2"), 0);
        rowBoth("IPv6: hop limit 3 reaches the destination", QString("2001:db8:30::9"), 3, true, 0,
                QString("2001:db8:30::9"), 5);
        rowBoth("IPv6: no route at all", QString("2001:db8:ffff::1"), -1, false,
                status::DestNetUnreachable, QString(), 0);
        rowBoth("IPv6: unreachable route here", QString("2001:db8:90::1"), -1, false,
                status::DestHostUnreachable, QString(), 0);
        rowBoth(":: is not sent", QString("::"), -1, false, status::BadDestination, QString(), 0);
        rowBoth("IPv6 real router: far host answers", QString("2001:db8:60::2"), -1, true, 0,
                QString("2001:db8:60::2"), 0);
        rowBoth("IPv6 real router: hop limit 1 expires there", QString("2001:db8:60::2"), 1, true,
                status::TtlExpiredTransit, QString("2001:db8:50::2"), 0);
        rowBoth("IPv6 real router: no route there", QString("2001:db8:70::5"), -1, true,
                status::DestNetUnreachable, QString("2001:db8:50::2"), 0);
        rowBoth("IPv6 real router: prohibited route", QString("2001:db8:71::5"), -1, true,
                status::DestHostUnreachable, QString("2001:db8:50::2"), 0);
        rowBoth("IPv6 real router: blackhole, a silent hop", QString("2001:db8:72::5"), -1, false,
                status::ReqTimedOut, QString(), 0);
        rowBoth("IPv6 real router: link-local address answers with its zone", QString("fe80::2%q0"),
                -1, true, 0, QString("fe80::2%q0"), 0);
        rowBoth("IPv6 real router: link-local address by interface number",
                "fe80::2%" + QString::number(::if_nametoindex("q0")), -1, true, 0,
                QString("fe80::2%q0"), 0);
        rowBoth("IPv6 real router: a link-local router keeps its zone", QString("2001:db8:80::1"),
                1, true, status::TtlExpiredTransit, QString("fe80::2%q0"), 0);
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
        auto handle = openKind(service, kind, destination);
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
        QTest::addColumn<QString>("slow");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("replied");
        rowBoth("answer after 600 ms within 3000", QString("10.10.0.6"), 3000, true);
        rowBoth("answer after 600 ms, time-out 400", QString("10.10.0.6"), 400, false);
        rowBoth("IPv6: answer after 600 ms within 3000", QString("2001:db8:10::6"), 3000, true);
        rowBoth("IPv6: answer after 600 ms, time-out 400", QString("2001:db8:10::6"), 400, false);
    }
    void answerReadLate()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, slow);
        QFETCH(int, timeoutMs);
        QFETCH(bool, replied);
        LinuxEchoService service(timeoutMs);
        auto handle = openKind(service, kind, slow);
        QVERIFY(handle);
        handle->sendNoWait(QHostAddress(slow), -1, timeoutMs);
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
        QTest::addColumn<QString>("slow");
        rowBoth("answer after 600 ms, first request given up after 200", QString("10.10.0.6"));
        rowBoth("IPv6: answer after 600 ms, first request given up after 200",
                QString("2001:db8:10::6"));
    }
    void reusedSocketSkipsLateAnswer()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, slow);
        LinuxEchoService service(kShortTimeoutMs);
        {
            auto first = openKind(service, kind, slow);
            QVERIFY(first);
            QVERIFY(!first->send(QHostAddress(slow), -1, 200).replied);
        }
        auto second = openKind(service, kind, slow);
        QVERIFY(second);
        const auto reply = second->send(QHostAddress(slow), -1, 3000);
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
        rowBoth("an answer, then junk before an answer", QString("10.10.0.4"), -1, true,
                QString("10.10.0.3"), -1, 0, QString("10.10.0.3"));
        rowBoth("IPv6: hop limit 1, then the default", QString("2001:db8:30::9"), 1, true,
                QString("2001:db8:30::9"), -1, 0, QString("2001:db8:30::9"));
        rowBoth("IPv6: the default, then hop limit 1", QString("2001:db8:30::9"), -1, true,
                QString("2001:db8:30::9"), 1, int(status::TtlExpiredTransit),
                QString("2001:db8:10:1::1"));
        rowBoth("IPv6: an unread error, then an answer", QString("2001:db8:20::7"), -1, false,
                QString("2001:db8:10::4"), -1, 0, QString("2001:db8:10::4"));
        rowBoth("IPv6: an unread error, then an error", QString("2001:db8:20::7"), -1, false,
                QString("2001:db8:22::7"), -1, int(status::DestNetUnreachable),
                QString("2001:db8:10::fc"));
        rowBoth("IPv6: an answer, then junk before an answer", QString("2001:db8:10::4"), -1, true,
                QString("2001:db8:10::3"), -1, 0, QString("2001:db8:10::3"));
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
        auto handle = openKind(service, kind, first);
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
        QTest::addColumn<QString>("late");
        QTest::addColumn<QString>("slow");
        rowBoth("time exceeded after 600 ms, answer after 600 ms", QString("10.31.0.9"),
                QString("10.10.0.6"));
        rowBoth("IPv6: time exceeded after 600 ms, answer after 600 ms", QString("2001:db8:31::9"),
                QString("2001:db8:10::6"));
    }
    void lateErrorDuringTheNextEcho()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, late);
        QFETCH(QString, slow);
        LinuxEchoService service(kShortTimeoutMs);
        auto handle = openKind(service, kind, slow);
        QVERIFY(handle);
        handle->sendNoWait(QHostAddress(late), 1, 200);
        QTest::qSleep(250);
        const auto givenUp = handle->poll();
        QVERIFY(givenUp);
        QCOMPARE(givenUp->status, int(status::ReqTimedOut));
        handle->sendNoWait(QHostAddress(slow), -1, 3000);
        QTest::qSleep(850);
        const auto reply = handle->poll();
        QVERIFY(reply);
        QCOMPARE(reply->status, 0);
        QCOMPARE(probes::formatAddress(reply->address), slow);
    }

    void ttlZeroSendsNothing_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("destination");
        rowBoth("ttl 0", QString("10.10.0.5"));
        rowBoth("IPv6: hop limit 0", QString("2001:db8:10::5"));
    }
    void ttlZeroSendsNothing()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, destination);
        LinuxEchoService service(kShortTimeoutMs);
        auto handle = openKind(service, kind, destination);
        QVERIFY(handle);
        const int before = requestsLoggedFor(destination);
        const auto reply = handle->send(QHostAddress(destination), 0, kShortTimeoutMs);
        QVERIFY(!reply.replied);
        // The responder has seen the echo with ttl 1 that follows, but none before it.
        QVERIFY(handle->send(QHostAddress(destination), 1, kShortTimeoutMs).replied);
        QTRY_COMPARE(requestsLoggedFor(destination), before + 1);
    }

    void concurrentEchoesKeepTheirReplies_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("slowHost");
        QTest::addColumn<QString>("fastHost");
        rowBoth("two handles at once", QString("10.10.0.3"), QString("10.10.0.4"));
        rowBoth("IPv6: two handles at once", QString("2001:db8:10::3"), QString("2001:db8:10::4"));
        rowBoth("one of each family at once", QString("2001:db8:10::3"), QString("10.10.0.4"));
    }
    void concurrentEchoesKeepTheirReplies()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, slowHost);
        QFETCH(QString, fastHost);
        LinuxEchoService service(2000);
        auto slow = openKind(service, kind, slowHost);
        auto fast = openKind(service, kind, fastHost);
        QVERIFY(slow && fast);
        auto slowReply = std::async(std::launch::async,
                                    [&] { return slow->send(QHostAddress(slowHost), -1, 2000); });
        const auto fastReply = fast->send(QHostAddress(fastHost), -1, 2000);
        const auto slowResult = slowReply.get();
        QCOMPARE(probes::formatAddress(fastReply.address), fastHost);
        QCOMPARE(fastReply.status, 0);
        QCOMPARE(probes::formatAddress(slowResult.address), slowHost);
        QCOMPARE(slowResult.status, 0);
        QVERIFY(slowResult.rtt >= 30);
    }

    // What a handle cannot send goes nowhere: no reply, at once, also through
    // sendNoWait() and poll().
    void notSent_data()
    {
        addKindColumn();
        QTest::addColumn<IpFamily>("family");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<int>("status");
        rowBoth("IPv4 address on an IPv6 handle", IpFamily::V6, QString("10.10.0.1"), -1,
                int(status::BadDestination));
        rowBoth("IPv4-mapped address on an IPv6 handle", IpFamily::V6, QString("::ffff:10.10.0.1"),
                -1, int(status::BadDestination));
        rowBoth("IPv6 address on an IPv4 handle", IpFamily::V4, QString("2001:db8:10::1"), -1,
                int(status::BadDestination));
        rowBoth("link-local address without its zone", IpFamily::V6, QString("fe80::2"), -1,
                int(status::BadDestination));
        rowBoth("zone that names no interface", IpFamily::V6, QString("fe80::2%nosuch0"), -1,
                int(status::BadDestination));
        rowBoth("zone number of no interface", IpFamily::V6, QString("fe80::2%9999"), -1,
                int(status::BadDestination));
        rowBoth("hop limit 256", IpFamily::V6, QString("2001:db8:10::5"), 256,
                int(status::BadOption));
    }
    void notSent()
    {
        QFETCH(Kind, kind);
        QFETCH(IpFamily, family);
        QFETCH(QString, destination);
        QFETCH(int, ttl);
        QFETCH(int, status);
        LinuxEchoService service(kShortTimeoutMs);
        auto handle = openKind(service, kind, family);
        QVERIFY(handle);
        const auto reply = handle->send(QHostAddress(destination), ttl, kShortTimeoutMs);
        QVERIFY(!reply.replied);
        QCOMPARE(reply.status, status);
        handle->sendNoWait(QHostAddress(destination), ttl, kShortTimeoutMs);
        const auto polled = handle->poll();
        QVERIFY(polled);
        QVERIFY(!polled->replied);
        QCOMPARE(polled->status, status);
    }

    // A socket given back serves only its own family again.
    void idleSocketsKeepTheirFamily_data()
    {
        addKindColumn();
        rowBoth("IPv4 socket given back, then IPv6 and IPv4");
    }
    void idleSocketsKeepTheirFamily()
    {
        QFETCH(Kind, kind);
        LinuxEchoService service(kShortTimeoutMs);
        QCOMPARE(openKind(service, kind, IpFamily::V4)
                     ->send(address("10.10.0.4"), -1, kShortTimeoutMs)
                     .status,
                 0);
        auto v6 = openKind(service, kind, IpFamily::V6);
        QVERIFY(v6);
        QCOMPARE(v6->send(address("2001:db8:10::4"), -1, kShortTimeoutMs).status, 0);
        auto v4 = openKind(service, kind, IpFamily::V4);
        QVERIFY(v4);
        QCOMPARE(v4->send(address("10.10.0.4"), -1, kShortTimeoutMs).status, 0);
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

        // IPv6 the same way: a literal, a name, a route trace.
        QVERIFY(icmp.ping("2001:db8:10::1", pingStatus) >= 20);
        QCOMPARE(pingStatus, 0);
        QVERIFY(icmp.ping("target6.test", pingStatus) >= 20);
        QCOMPARE(pingStatus, 0);
        auto handle6 = service.open(IpFamily::V6);
        QVERIFY(handle6);
        const QHostAddress far6 = address("2001:db8:30::9");
        QCOMPARE(icmp.traceEcho(*handle6, far6, 1), std::optional(address("2001:db8:10:1::1")));
        QCOMPARE(icmp.traceEcho(*handle6, far6, 64), std::optional(far6));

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
