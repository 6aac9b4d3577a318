// The gateway search and the other queries against real gateways: network
// namespaces linked to the test's own namespace by veth pairs, some of them
// ignoring echo requests. The IPv6 routers answer from fe80::1 on each link,
// so that only the zone tells them apart.

#include "core/gateway_witness.h"
#include "core/monitor.h"
#include "fakes.h"
#include "netns.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_network_info.h"
#include "platform/linux/linux_resolver.h"
#include "probe_fakes.h"
#include "probes/local_addresses.h"

#include <QtTest>

using namespace quovex;
using testing::NetLab;

namespace {

/** A monitor over the real echo, resolver and network information, after one
 *  run of its host queries. */
struct QueriedMonitor {
    testing::FakeClock clock;
    platform::LinuxEchoService echo{700};
    platform::LinuxResolver resolver;
    platform::LinuxNetworkInfo network;
    testing::FakeHostFacts facts;
    testing::FakeWorkers workers;
    core::Monitor monitor{
        core::Services{clock, echo, resolver, workers, nullptr, &network, &facts}};

    QueriedMonitor()
    {
        facts.computer = QStringLiteral("quovex-gw-host");
        monitor.startHostQueries();
        workers.runAll();
    }
};

} // namespace

class GatewayTest : public QObject {
    Q_OBJECT

    QStringList links_; // our ends of the veth pairs made by the current test

    /** A namespace linked to ours: `ours` gets `ourAddress`, its end `theirAddress`. */
    testing::Namespace linked(const QString &ours, const QString &ourAddress,
                              const QString &theirAddress)
    {
        auto &lab = NetLab::instance();
        const testing::Namespace peer = lab.newNamespace();
        const QString theirs = ours + QStringLiteral("p");
        lab.addVeth(testing::Namespace{}, ours, peer, theirs);
        links_ << ours;
        if (lab.run({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
                     ourAddress, QStringLiteral("dev"), ours})
                != 0
            || lab.runIn(peer, {QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
                                theirAddress, QStringLiteral("dev"), theirs})
                   != 0)
            qFatal("cannot address the veth pair %s", qPrintable(ours));
        return peer;
    }
    /** A namespace linked to ours whose end answers as fe80::1; ours is fe80::2. */
    testing::Namespace linked6(const QString &ours)
    {
        auto &lab = NetLab::instance();
        const testing::Namespace peer = lab.newNamespace();
        const QString theirs = ours + QStringLiteral("p");
        lab.addVeth(testing::Namespace{}, ours, peer, theirs);
        links_ << ours;
        if (!ip(QStringLiteral("-6 addr add fe80::2/64 dev %1 nodad").arg(ours))
            || lab.runIn(peer, {QStringLiteral("ip"), QStringLiteral("-6"), QStringLiteral("addr"),
                                QStringLiteral("add"), QStringLiteral("fe80::1/64"),
                                QStringLiteral("dev"), theirs, QStringLiteral("nodad")})
                   != 0)
            qFatal("cannot address the veth pair %s", qPrintable(ours));
        return peer;
    }
    static QStringList texts(const std::vector<QHostAddress> &addresses)
    {
        QStringList list;
        for (const QHostAddress &a : addresses)
            list << a.toString();
        return list;
    }
    static bool ip(const QString &arguments)
    {
        return NetLab::instance().run(QStringList{QStringLiteral("ip")} + arguments.split(u' '))
               == 0;
    }

private slots:
    void initTestCase()
    {
        NetLab::instance().addHost(QStringLiteral("10.1.0.2"), QStringLiteral("quovex-gw-host"));
    }
    void cleanup()
    {
        // Deleting our end removes the pair (and its routes) at once.
        for (const QString &link : std::as_const(links_))
            ip(QStringLiteral("link del ") + link);
        links_.clear();
        NetLab::instance().stopAll();
    }

    void otherQueries_data()
    {
        QTest::addColumn<QList<int>>(
            "gateways"); // per link: 1 answers, 0 silent, -1 no default route
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("local");
        QTest::newRow("one gateway that answers") << QList<int>{1} << "10.1.0.1"
                                                  << "10.1.0.2";
        QTest::newRow("first gateway silent, second answers") << QList<int>{0, 1} << "10.2.0.1"
                                                              << "10.1.0.2";
        QTest::newRow("only gateway silent") << QList<int>{0} << "127.0.0.0"
                                             << "127.0.0.1";
        QTest::newRow("no gateway") << QList<int>{-1} << "127.0.0.0"
                                    << "127.0.0.1";
    }
    void otherQueries()
    {
        QFETCH(QList<int>, gateways);
        QFETCH(QString, gateway);
        QFETCH(QString, local);
        for (int i = 0; i < gateways.size(); ++i) {
            const QString net = QStringLiteral("10.%1.0").arg(i + 1);
            const testing::Namespace peer
                = linked(QStringLiteral("gw%1").arg(i), net + QStringLiteral(".2/24"),
                         net + QStringLiteral(".1/24"));
            if (gateways[i] == 0)
                QVERIFY(NetLab::instance().setSysctlIn(
                    peer, QStringLiteral("net.ipv4.icmp_echo_ignore_all"), QStringLiteral("1")));
            if (gateways[i] >= 0)
                QVERIFY(ip(QStringLiteral("route add default via %1.1 metric %2")
                               .arg(net)
                               .arg(10 * (i + 1))));
        }

        const QueriedMonitor q;
        QCOMPARE(q.monitor.hostInfo().gatewayAddress(), gateway);
        QCOMPARE(q.monitor.hostInfo().localAddress(), local);
    }

    void gatewayListFollowsInterfaceOrder()
    {
        linked(QStringLiteral("ordera"), QStringLiteral("10.5.0.2/24"),
               QStringLiteral("10.5.0.1/24"));
        linked(QStringLiteral("orderb"), QStringLiteral("10.6.0.2/24"),
               QStringLiteral("10.6.0.1/24"));
        // The later interface's route has the lower metric; interfaces still come first.
        QVERIFY(ip(QStringLiteral("route add default via 10.6.0.1 metric 5")));
        QVERIFY(ip(QStringLiteral("route add default via 10.5.0.1 metric 50")));
        platform::LinuxNetworkInfo network;
        QCOMPARE(network.gateways().filter(QStringLiteral("10.")),
                 (QStringList{"10.5.0.1", "10.6.0.1"}));
    }

    // Readings are kept between changes; the next call after any change of
    // links, addresses or routes reads again.
    void readingsFollowChanges()
    {
        platform::LinuxNetworkInfo network;
        const auto hat4 = [&network](const char *address) {
            const auto list = network.ipv4Addresses();
            return std::any_of(list.begin(), list.end(), [&](const auto &a) {
                return a.first == QHostAddress(QString::fromLatin1(address));
            });
        };
        const auto hat6 = [&network](const char *address) {
            const auto list = network.ipv6Addresses();
            return std::find(list.begin(), list.end(), QHostAddress(QString::fromLatin1(address)))
                   != list.end();
        };
        QVERIFY(!hat4("10.9.0.2"));
        QVERIFY(!network.gateways().contains(QStringLiteral("10.9.0.1")));

        linked(QStringLiteral("follow"), QStringLiteral("10.9.0.2/24"),
               QStringLiteral("10.9.0.1/24"));
        QVERIFY(hat4("10.9.0.2"));
        QVERIFY(ip(QStringLiteral("route add default via 10.9.0.1 metric 7")));
        QVERIFY(network.gateways().contains(QStringLiteral("10.9.0.1")));
        QVERIFY(ip(QStringLiteral("-6 addr add fd00:9::2/64 dev follow nodad")));
        QVERIFY(hat6("fd00:9::2"));
        QVERIFY(ip(QStringLiteral("route del default via 10.9.0.1 metric 7")));
        QVERIFY(!network.gateways().contains(QStringLiteral("10.9.0.1")));
        QVERIFY(ip(QStringLiteral("addr del 10.9.0.2/24 dev follow")));
        QVERIFY(!hat4("10.9.0.2"));
    }

    // The kernel's own table read through one LinuxNetworkInfo, which follows
    // each change of the IPv6 routes.
    void ipv6DefaultRoutes()
    {
        platform::LinuxNetworkInfo network;
        const auto families = [&network] {
            const auto routes = network.defaultRoutes();
            if (!routes)
                return QStringLiteral("unreadable");
            return QStringLiteral("%1 %2").arg(routes->ipv4 ? "v4" : "-",
                                               routes->ipv6 ? "v6" : "-");
        };
        QCOMPARE(families(), QStringLiteral("- -"));
        linked6(QStringLiteral("six0"));
        linked6(QStringLiteral("six1"));
        QVERIFY(ip(QStringLiteral("-6 route add unreachable default metric 5")));
        QCOMPARE(families(), QStringLiteral("- -"));
        QVERIFY(network.ipv6Gateways().empty());

        // The later link's route has the lower metric: it comes first.
        QVERIFY(ip(QStringLiteral("-6 route add default via fe80::1 dev six1 metric 10")));
        QVERIFY(ip(QStringLiteral("-6 route add default via fe80::1 dev six0 metric 20")));
        QCOMPARE(families(), QStringLiteral("- v6"));
        QCOMPARE(texts(network.ipv6Gateways()), (QStringList{"fe80::1%six1", "fe80::1%six0"}));
        QVERIFY(ip(QStringLiteral("-6 route add default metric 30 nexthop via fe80::3 dev six0 "
                                  "nexthop via fe80::4 dev six1")));
        QCOMPARE(texts(network.ipv6Gateways()),
                 (QStringList{"fe80::1%six1", "fe80::1%six0", "fe80::3%six0", "fe80::4%six1"}));

        QVERIFY(ip(QStringLiteral("-6 route del default via fe80::1 dev six1 metric 10")));
        QVERIFY(ip(QStringLiteral("-6 route del default via fe80::1 dev six0 metric 20")));
        QVERIFY(ip(QStringLiteral("-6 route del default metric 30")));
        QCOMPARE(families(), QStringLiteral("- -"));
        QVERIFY(network.ipv6Gateways().empty());

        // An IPv4 default through a device alone is a route, and no gateway.
        QVERIFY(ip(QStringLiteral("route add default dev six0")));
        QCOMPARE(families(), QStringLiteral("v4 -"));
        const QStringList gateways = network.gateways();
        QVERIFY2(gateways.count(QStringLiteral("0.0.0.0")) == gateways.size(),
                 qPrintable(gateways.join(u' ')));
        QVERIFY(ip(QStringLiteral("route del default dev six0")));
        QVERIFY(ip(QStringLiteral("-6 route del unreachable default metric 5")));
    }

    // The host queries and the witness on a machine with IPv6 routers only,
    // over ICMPv6: the first router that answers, by the route's metric.
    void ipv6RouterOverIcmpv6_data()
    {
        QTest::addColumn<QList<bool>>("answering"); // per link, by metric
        QTest::addColumn<QString>("router");
        QTest::newRow("one router that answers") << QList<bool>{true} << "fe80::1%six0";
        QTest::newRow("first router silent, second answers")
            << QList<bool>{false, true} << "fe80::1%six1";
        QTest::newRow("only router silent") << QList<bool>{false} << "ff01::1";
    }
    void ipv6RouterOverIcmpv6()
    {
        QFETCH(QList<bool>, answering);
        QFETCH(QString, router);
        for (int i = 0; i < answering.size(); ++i) {
            const QString link = QStringLiteral("six%1").arg(i);
            const testing::Namespace peer = linked6(link);
            if (!answering[i])
                QVERIFY(NetLab::instance().setSysctlIn(
                    peer, QStringLiteral("net.ipv6.icmp.echo_ignore_all"), QStringLiteral("1")));
            QVERIFY(ip(QStringLiteral("-6 route add default via fe80::1 dev %1 metric %2")
                           .arg(link)
                           .arg(10 * (i + 1))));
        }

        QueriedMonitor q;
        QCOMPARE(q.monitor.hostInfo().gatewayAddressV6(), router);
        QCOMPARE(q.monitor.hostInfo().gatewayAddress(), QStringLiteral("127.0.0.0"));

        // The witness asks the first link's router: it answers or stays silent.
        const probes::Icmp icmp = q.monitor.makeIcmp();
        const QString first = QStringLiteral("fe80::1%six0");
        core::GatewayEcho e = core::echoGateway(icmp, &q.network, first, 0);
        QVERIFY(e.routePresent);
        QVERIFY(e.sent);
        QCOMPARE(e.answered, answering[0]);
        QVERIFY(ip(QStringLiteral("-6 route del default via fe80::1 dev six0 metric 10")));
        e = core::echoGateway(icmp, &q.network, first, 0);
        QVERIFY(!e.routePresent);
        QVERIFY(!e.sent);
    }

    void ownIpv6Address()
    {
        linked(QStringLiteral("v6a"), QStringLiteral("10.7.0.2/24"), QStringLiteral("10.7.0.1/24"));
        platform::LinuxNetworkInfo network;
        QVERIFY(ip(QStringLiteral("-6 addr add fd00:7::2/64 dev v6a nodad")));
        QCOMPARE(probes::localIpv6Address(&network, QStringLiteral("quovex-gw-host")),
                 QStringLiteral("fd00:7::2"));
        QVERIFY(ip(QStringLiteral("-6 addr add 2001:db8:7::2/64 dev v6a nodad")));
        QCOMPARE(probes::localIpv6Address(&network, QStringLiteral("quovex-gw-host")),
                 QStringLiteral("2001:db8:7::2"));
    }
};

QUOVEX_NETNS_TEST_MAIN(GatewayTest)
#include "gateway_itest.moc"
